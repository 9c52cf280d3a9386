// STUB: placeholder generator; writes empty files.
#include <stdio.h>
#include <string>
int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    return 0;
}

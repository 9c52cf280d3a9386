/*
 * Calls bindSDLSeams before runGame, which then runs the whole program.
 */
#include "loop/vortuxe.h"
#include "platform/intro.h"

int main(int argc, char **argv)
{
    bindSDLSeams();
    return runGame(argc, argv);
}

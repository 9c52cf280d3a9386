// Fuzz target: the replay reader. Each input is read twice: as it is, and
// with its last four bytes replaced by the right checksum, so that mutations
// get past the trailer into the header and the run streams.
#include <stdint.h>

#include <vector>

#include "state/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char why[160];
    parseReplay(data, size, why, sizeof(why));
    if (size < 4)
        return 0;
    std::vector<unsigned char> sealed(data, data + size);
    unsigned int h = 2166136261u;
    for (size_t i = 0; i + 4 < size; i++)
        h = (h ^ sealed[i]) * 16777619u;
    for (int i = 0; i < 4; i++)
        sealed[size - 4 + i] = (unsigned char)(h >> (8 * i));
    parseReplay(sealed.data(), sealed.size(), why, sizeof(why));
    return 0;
}

// Minimal PNG writer: one IDAT of stored deflate blocks. Big files, no
// dependencies, readable by every viewer.
#include "pngwrite.h"

#include <stdio.h>
#include <string.h>

#include <vector>

// Builds a picture as PNG chunks and writes them to one file. writePng puts a filter byte before
// each row, wraps the rows in a zlib stream that does no compression, and passes header, data and
// end marker to chunk, which frames each with length, type and checksum. The checksum reads a
// shared table, so writePng fills it before the first chunk.
static unsigned int crcTable[256];

static void makeCrcTable(void)
{
    for (unsigned int n = 0; n < 256; n++) {
        unsigned int c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        crcTable[n] = c;
    }
}

static unsigned int crc(const unsigned char *p, size_t len)
{
    unsigned int c = 0xffffffffu;
    for (size_t i = 0; i < len; i++)
        c = crcTable[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

static void put32(std::vector<unsigned char> &v, unsigned int x)
{
    v.push_back(x >> 24);
    v.push_back(x >> 16);
    v.push_back(x >> 8);
    v.push_back(x);
}

static void chunk(FILE *f, const char *type, const std::vector<unsigned char> &data)
{
    std::vector<unsigned char> c;
    put32(c, (unsigned int)data.size());
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, so the first 4 bytes are
    // skipped. For the empty IEND chunk it runs over the four type letters alone.
    unsigned int sum = crc(c.data() + 4, c.size() - 4);
    put32(c, sum);
    fwrite(c.data(), 1, c.size(), f);
}

int writePng(const char *path, const unsigned char *rgb, int width, int height)
{
    static const unsigned char SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    makeCrcTable();
    FILE *f = fopen(path, "wb");
    if (!f)
        return -1;
    fwrite(SIGNATURE, 1, 8, f);

    std::vector<unsigned char> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    const unsigned char rest[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB
    ihdr.insert(ihdr.end(), rest, rest + 5);
    chunk(f, "IHDR", ihdr);

    std::vector<unsigned char> raw;
    for (int y = 0; y < height; y++) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rgb + y * width * 3, rgb + (y + 1) * width * 3);
    }
    std::vector<unsigned char> z = {0x78, 0x01};
    unsigned int a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds its length in 16 bits, so the data is cut every 65535 bytes. A 320 x
    // 240 picture has 240 * 961 = 230640 bytes: three full blocks and a final one of 34035. With
    // no data, the test on pos still lets one empty final block out.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = raw.size() - pos;
        if (n > 65535)
            n = 65535;
        z.push_back(pos + n >= raw.size() ? 1 : 0);
        z.push_back(n & 0xff);
        z.push_back(n >> 8);
        z.push_back(~n & 0xff);
        z.push_back((~n >> 8) & 0xff);
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
        if (n == 0)
            break;
    }
    put32(z, (b << 16) | a);
    chunk(f, "IDAT", z);
    chunk(f, "IEND", std::vector<unsigned char>());
    return fclose(f) == 0 ? 0 : -1;
}

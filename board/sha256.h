// SHA-256 of a byte string, as 64 lower-case hex digits.
#ifndef BOARD_SHA256_H
#define BOARD_SHA256_H

#include <string>

std::string sha256Hex(const std::string &data);

#endif

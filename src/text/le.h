// Little-endian numbers in the bytes of a file, as every binary format here
// stores them (SAUCE, XBin, PSF).
#pragma once

#include <cstdint>

inline unsigned le16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

inline uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The field of view's flag form, from its bits.
#include "fov_flags.h"

#include <cstring>
#include <initializer_list>

#include "fov.h"

namespace {

// Byte n of the result 1 where bit n of b is set, else 0.
uint64_t spread_bits(uint32_t b)
{
    const uint64_t one_bit_a_byte = (b * uint64_t{0x0101010101010101}) & uint64_t{0x8040201008040201};
    return ((one_bit_a_byte + uint64_t{0x7F7F7F7F7F7F7F7F}) >> 7) & uint64_t{0x0101010101010101};
}

// Sets the flags of column of the rows in bits (none past row 24), eight at
// a time, so that the benchmark's figure stays the field of view's.
void set_flags(bool column[screenh], uint32_t bits)
{
    static_assert(screenh == 25);
    for (int from : {0, 8, 16}) {
        const uint32_t eight = (bits >> from) & 0xFF;
        if (eight == 0)
            continue;
        uint64_t flags;
        std::memcpy(&flags, column + from, 8);
        flags |= spread_bits(eight);
        std::memcpy(column + from, &flags, 8);
    }
    if (bits >> 24 & 1)
        column[24] = true;
}

}  // namespace

void game_fov(const tgame& g, int level, bool visible[screenw][screenh])
{
    uint32_t seen[screenw];
    game_fov_columns(g, level, seen);
    const int w = g.maps[level].w;
    for (int x = 0; x < w; x++)
        set_flags(visible[x], seen[x]);
}

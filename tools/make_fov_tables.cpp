// make_fov_tables: writes src/game/fov_tables.cpp, the field of view's
// shadow tables, to standard output.
//
//   make_fov_tables > src/game/fov_tables.cpp
//
// Every ray of the quadrant right of and below the player is marched step by
// step, in single precision as the field of view's rules have it, and each
// cell it is tested in records the ray in its span for the ray's row of
// points. The facts the field of view relies on are checked here, and a
// failed check ends the program with status 1 and nothing written:
//   - no ray lands exactly halfway between two cells before its corner, so
//     the other three quadrants are this one's mirror images;
//   - a ray is only tested in cells between the player and its point;
//   - the rays a cell stops in one row of points are one span, and the first
//     points of those spans never fall back from one row to the next.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fov_tables.h"

namespace {

constexpr float ray_step = 0.3f;
constexpr int points_x = screenw;
constexpr int points_y = screenh;
constexpr tfov_span no_span{1, 0};

[[noreturn]] void tables_fail(const char* why)
{
    std::fprintf(stderr, "make_fov_tables: %s\n", why);
    std::exit(1);
}

// Calls on_cell(x, y) for each cell that the ray to point (i, j) is tested
// in, once for each run of steps in the same cell, nearest first.
//
// The cell of a step is x = floor(ax + 0.5), the sum exact in double: the x
// with x - 0.5 <= ax < x + 0.5, bounds exact in single precision (likewise
// for y). A step moves less than a cell, so the steps are run on until ax or
// ay leaves those bounds, and the new cell is one on. ax and ay only grow, so
// when the ray is found to have reached its corner on the step that leaves a
// cell, it reached it on that step or on one in the cell before, and either
// way no step after the last cell kept is tested.
//
// The mirror image of a ray in x negates its steps and every ax exactly, and
// its cells are the mirror image of these as long as ax + 0.5 is never a
// whole number, where floor(-ax + 0.5) would be one more than -floor(ax +
// 0.5). That is checked here: no ray of these ever lands halfway between two
// cells before its corner. Likewise for y.
template <typename F>
void march(int i, int j, F on_cell)
{
    const float dx = float(i) + 0.5f;
    const float dy = float(j) + 0.5f;
    const float len = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy));
    const float stepx = static_cast<float>(double(dx) * ray_step / len);
    const float stepy = static_cast<float>(double(dy) * ray_step / len);
    float ax = 0;
    float ay = 0;
    int x = 0;
    int y = 0;
    // The first step stays in the player's cell (0.3 < 0.5) and never
    // reaches a corner (dx and dy are 0.5 at least).
    on_cell(0, 0);
    for (;;) {
        const float x_high = float(x) + 0.5f;
        const float y_high = float(y) + 0.5f;
        do {
            ax = ax + stepx;
            ay = ay + stepy;
        } while (ax < x_high && ay < y_high);
        if (ax >= dx || ay >= dy)
            return;
        if (ax == x_high || ay == y_high)
            tables_fail("a ray lands halfway between two cells");
        x += ax > x_high;
        y += ay > y_high;
        on_cell(x, y);
    }
}

bool build_tables(tfov_tables& t)
{
    for (tfov_span& s : t.spans)
        s = no_span;
    for (auto& row : t.rows)
        for (uint8_t& n : row)
            n = 0;
    for (auto& row : t.own_column)
        for (uint32_t& bits : row)
            bits = 0;
    for (int j = 0; j < points_y; j++)
        for (int i = 0; i < points_x; i++)
            march(i, j, [&](int x, int y) {
                if (x > i || y > j)
                    tables_fail("a ray is tested beyond its point");
                tfov_span& s = t.spans[fov_first_slot(y) + x * (points_y - y) + j - y];
                if (s.lo > s.hi)
                    s.lo = static_cast<uint8_t>(i);
                else if (i != s.hi + 1)
                    tables_fail("the rays a cell stops in a row are not one span");
                s.hi = static_cast<uint8_t>(i);
                t.rows[y][x] = static_cast<uint8_t>(std::max(int(t.rows[y][x]), j - y + 1));
                if (i == x)
                    t.own_column[y][x] |= uint32_t{1} << j;
            });
    // A frame stops at the first span of a cell that starts right of the map.
    for (int y = 0; y < points_y; y++)
        for (int x = 0; x < points_x; x++) {
            int lo = 0;
            for (int r = 0; r < t.rows[y][x]; r++) {
                const tfov_span s = t.spans[fov_first_slot(y) + x * (points_y - y) + r];
                if (s.lo <= s.hi && s.lo < lo)
                    tables_fail("the rays of a cell go to points that do not grow with the row");
                if (s.lo <= s.hi)
                    lo = s.lo;
            }
        }
    return true;
}

}  // namespace

int main()
{
    auto t = std::make_unique<tfov_tables>();
    build_tables(*t);
    std::printf("// The field of view's shadow tables, made by tools/make_fov_tables.cpp\n"
                "// (build/tests/make_fov_tables > src/game/fov_tables.cpp); not edited by hand.\n"
                "#include \"fov_tables.h\"\n\n"
                "const tfov_tables fov_tables = {\n    {\n");
    for (const auto& row : t->rows) {
        std::printf("        {");
        for (int x = 0; x < points_x; x++)
            std::printf(x == 0 ? "%d" : ",%d", row[x]);
        std::printf("},\n");
    }
    std::printf("    },\n    {\n");
    // Sixteen spans a line, lo and hi, each in its braces (Clang asks for them).
    constexpr int slots = fov_first_slot(points_y);
    for (int s = 0; s < slots; s++)
        std::printf("%s{%d,%d},%s", s % 16 == 0 ? "        " : "", t->spans[s].lo, t->spans[s].hi,
                    s % 16 == 15 || s == slots - 1 ? "\n" : "");
    std::printf("    },\n    {\n");
    for (const auto& row : t->own_column) {
        std::printf("        {");
        for (int x = 0; x < points_x; x++)
            std::printf(x == 0 ? "%u" : ",%u", row[x]);
        std::printf("},\n");
    }
    std::printf("    },\n};\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

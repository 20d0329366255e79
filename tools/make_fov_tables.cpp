// make_fov_tables: writes the field of view's shadow tables to standard
// output, src/game/fov_tables.cpp or, with --header, its header:
//
//   make_fov_tables > src/game/fov_tables.cpp
//   make_fov_tables --header > src/game/fov_tables.h
//
// Every ray of the quadrant right of and below the player is marched step by
// step, in single precision as the field of view's rules have it, and each
// cell it is tested in records the ray in its span for the ray's row of
// points. The header carries the number of spans the cells have, so that the
// field of view sizes its storage to them. The facts the field of view
// relies on are checked here, and a failed check ends the program with
// status 1 and nothing written:
//   - no ray lands exactly halfway between two cells before its corner, so
//     the other three quadrants are this one's mirror images;
//   - a ray is only tested in cells between the player and its point, and in
//     a cell of every column up to its point's, so that once a column is
//     dead the rays to it and beyond are all stopped;
//   - the rays a cell stops in one row of points are one span.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float ray_step = 0.3f;
constexpr int points_x = 80;
constexpr int points_y = 25;

struct tspan {
    int lo = 1;
    int hi = 0;  // none when lo > hi
};

// What the marches find: for each cell (x, y) of the quadrant and each row j
// of points, span[y][x][j] (only j >= y can hold rays).
struct tfound {
    tspan span[points_y][points_x][points_y];
    int rows[points_y][points_x];             // rays in rows y .. y + rows - 1
    uint32_t own_column[points_y][points_x];  // bit j: the ray to (x, j) is tested in it
};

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

void find_spans(tfound& f)
{
    for (int j = 0; j < points_y; j++)
        for (int i = 0; i < points_x; i++) {
            int last_x = 0;
            march(i, j, [&](int x, int y) {
                if (x > i || y > j)
                    tables_fail("a ray is tested beyond its point");
                tspan& s = f.span[y][x][j];
                if (s.lo > s.hi)
                    s.lo = i;
                else if (i != s.hi + 1)
                    tables_fail("the rays a cell stops in a row are not one span");
                s.hi = i;
                if (j - y + 1 > f.rows[y][x])
                    f.rows[y][x] = j - y + 1;
                if (i == x)
                    f.own_column[y][x] |= uint32_t{1} << j;
                last_x = x;
            });
            // Each cell is one on from the last, so the ray has a cell in
            // every column up to its last one's.
            if (last_x != i)
                tables_fail("a ray is not tested in its own column");
        }
}

// The spans the cells have: one for each row of points from a cell's own
// to the last it has rays in.
int slots(const tfound& f)
{
    int n = 0;
    for (const auto& row : f.rows)
        for (int rows : row)
            n += rows;
    return n;
}

void write_header(const tfound& f)
{
    std::printf(
        "// The shadow tables of the field of view: for every cell of the quadrant\n"
        "// right of and below the player, which rays are tested in it. Made by\n"
        "// tools/make_fov_tables.cpp (build/tests/make_fov_tables --header >\n"
        "// src/game/fov_tables.h, and the tables into fov_tables.cpp); not edited\n"
        "// by hand. fov.cpp says how they are used.\n"
        "#pragma once\n"
        "\n"
        "#include <cstdint>\n"
        "\n"
        "#include \"cell.h\"  // screenw, screenh: the rays' points span a map's grid\n"
        "\n"
        "// The rays go to the points (i + 1/2, j + 1/2) from the centre of the\n"
        "// player's cell, i = 0..%d and j = 0..%d: the corners of the targets.\n"
        "static_assert(screenw == %d && screenh == %d);\n"
        "\n"
        "// Points lo..hi of one row; none when lo > hi.\n"
        "struct tfov_span {\n"
        "    uint8_t lo;\n"
        "    uint8_t hi;\n"
        "};\n"
        "\n"
        "// The spans of all the cells: one for each row of points a cell has rays\n"
        "// in, from its own row on.\n"
        "constexpr int fov_slots = %d;\n"
        "\n"
        "struct tfov_tables {\n"
        "    // [y][x]: cell (x, y) has rays in the rows of points y .. y + rows - 1.\n"
        "    uint8_t rows[screenh][screenw];\n"
        "    // Their spans, cell by cell in the order (0, 0), (1, 0) .. (%d, 0), (0, 1)\n"
        "    // .., a cell's rows in order.\n"
        "    tfov_span spans[fov_slots];\n"
        "    // [y][x]: bit j when the ray to point (x, j) is tested in cell (x, y).\n"
        "    uint32_t own_column[screenh][screenw];\n"
        "};\n"
        "\n"
        "extern const tfov_tables fov_tables;\n",
        points_x - 1, points_y - 1, points_x, points_y, slots(f), points_x - 1);
}

void write_tables(const tfound& f)
{
    std::printf("// The field of view's shadow tables, made by tools/make_fov_tables.cpp\n"
                "// (build/tests/make_fov_tables > src/game/fov_tables.cpp); not edited by hand.\n"
                "#include \"fov_tables.h\"\n\n"
                "const tfov_tables fov_tables = {\n    {\n");
    for (const auto& row : f.rows) {
        std::printf("        {");
        for (int x = 0; x < points_x; x++)
            std::printf(x == 0 ? "%d" : ",%d", row[x]);
        std::printf("},\n");
    }
    std::printf("    },\n    {\n");
    // Sixteen spans a line, lo and hi, each in its braces (Clang asks for them).
    const int n = slots(f);
    int s = 0;
    for (int y = 0; y < points_y; y++)
        for (int x = 0; x < points_x; x++)
            for (int j = y; j < y + f.rows[y][x]; j++, s++)
                std::printf("%s{%d,%d},%s", s % 16 == 0 ? "        " : "", f.span[y][x][j].lo, f.span[y][x][j].hi,
                            s % 16 == 15 || s == n - 1 ? "\n" : "");
    std::printf("    },\n    {\n");
    for (const auto& row : f.own_column) {
        std::printf("        {");
        for (int x = 0; x < points_x; x++)
            std::printf(x == 0 ? "%u" : ",%u", row[x]);
        std::printf("},\n");
    }
    std::printf("    },\n};\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const bool header = argc == 2 && std::strcmp(argv[1], "--header") == 0;
    if (argc > 2 || (argc == 2 && !header)) {
        std::fprintf(stderr, "usage: make_fov_tables [--header]\n");
        return 2;
    }
    auto found = std::make_unique<tfound>();
    find_spans(*found);
    if (header)
        write_header(*found);
    else
        write_tables(*found);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

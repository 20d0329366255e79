// The game's map read back by the catalogue's looks, for a listener.
#include "speech_map.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "catalogue.h"

namespace {

// Looks are told apart by their glyph: a thing's colour is merged with the
// background of the tile it stands on.
bool is_look(unsigned char glyph, const tsym& look)
{
    return glyph == look.sym;
}

unsigned char glyph_at(const screen_state& s, int x, int y)
{
    return s.cells[y][x].sym;
}

bool on_map(int x, int y)
{
    return x >= 0 && x < world_w && y >= 0 && y < world_h;
}

// A kind of thing a listener is told of where it shows: the items, then the
// creatures (every character but the dweller, the first). -1 for a glyph of
// neither.
constexpr int item_kinds = static_cast<int>(std::size(item_templates));
constexpr int kinds = item_kinds + static_cast<int>(std::size(char_templates)) - 1;

int kind_of(unsigned char glyph)
{
    for (int i = 0; i < item_kinds; i++)
        if (is_look(glyph, item_templates[i].look))
            return i;
    for (int i = 1; i < static_cast<int>(std::size(char_templates)); i++)
        if (is_look(glyph, char_templates[i].look))
            return item_kinds + i - 1;
    return -1;
}

const char* kind_name(int kind)
{
    return kind < item_kinds ? item_templates[kind].name : char_templates[kind - item_kinds + 1].name;
}

// "2 right, 1 down": the steps each way from the dweller to a thing.
void add_way(twords& w, int dx, int dy)
{
    if (dx != 0) {
        add_number(w, std::abs(dx));
        add(w, dx > 0 ? " right" : " left");
    }
    if (dx != 0 && dy != 0)
        add(w, ", ");
    if (dy != 0) {
        add_number(w, std::abs(dy));
        add(w, dy > 0 ? " down" : " up");
    }
}

struct tsight {
    int kind;
    int dx, dy;
};

int steps(const tsight& t)
{
    return std::abs(t.dx) + std::abs(t.dy);
}

// The four steps, in the order they are told.
const struct {
    int dx, dy;
    const char* name;
} ways[] = {{0, -1, "up"}, {0, 1, "down"}, {-1, 0, "left"}, {1, 0, "right"}};

}  // namespace

tplace map_dweller(const screen_state& s)
{
    for (int y = 0; y < world_h; y++)
        for (int x = 0; x < world_w; x++)
            if (is_look(glyph_at(s, x, y), char_templates[0].look))
                return {true, x, y};
    return {false, 0, 0};
}

void add_place(twords& w, tplace at)
{
    add(w, "column ");
    add_number(w, at.x);
    add(w, ", row ");
    add_number(w, at.y);
}

const char* map_blocker(const screen_state& s, int x, int y)
{
    if (!on_map(x, y))
        return nullptr;
    const unsigned char glyph = glyph_at(s, x, y);
    // A wall, whatever it is made of, is a wall.
    for (const tobject& o : object_templates)
        for (int f = 0; f < o.nframes; f++)
            if (is_look(glyph, o.frames[f])) {
                const char* last = std::strrchr(o.name, ' ');
                return last ? last + 1 : o.name;
            }
    for (const ttile& t : tile_catalogue)
        if (t.walk != tile_walkable)
            for (int f = 0; f < t.nframes; f++)
                if (is_look(glyph, t.frames[f]))
                    return t.name;
    return nullptr;
}

void add_sights(twords& w, const screen_state& s, tplace at, int most)
{
    tsight seen[world_w * world_h];
    int n = 0;
    for (int y = 0; y < world_h; y++)
        for (int x = 0; x < world_w; x++) {
            const int kind = kind_of(glyph_at(s, x, y));
            if (kind >= 0)
                seen[n++] = {kind, x - at.x, y - at.y};
        }
    // Nearest first, and among those as near, in reading order.
    std::stable_sort(seen, seen + n, [](const tsight& a, const tsight& b) { return steps(a) < steps(b); });
    bool any = false;
    for (int kind = 0; kind < kinds; kind++) {
        int count = 0;
        for (int i = 0; i < n; i++)
            count += seen[i].kind == kind;
        if (count == 0)
            continue;
        add(w, any ? "; " : "");
        any = true;
        add(w, kind_name(kind));
        add(w, " ");
        int told = 0;
        for (int i = 0; i < n && told < most; i++) {
            if (seen[i].kind != kind)
                continue;
            add(w, told > 0 ? ", and " : "");
            add_way(w, seen[i].dx, seen[i].dy);
            told++;
        }
        if (most == 1 && count > 1) {
            add(w, ", nearest of ");
            add_number(w, count);
        } else if (count > told) {
            add(w, ", and ");
            add_number(w, count - told);
            add(w, " more");
        }
    }
    if (!any)
        add(w, "nothing in sight");
}

void add_around(twords& w, const screen_state& s, tplace at)
{
    const char* told[std::size(ways)] = {};
    bool first = true;
    for (size_t i = 0; i < std::size(ways); i++) {
        const char* blocker = map_blocker(s, at.x + ways[i].dx, at.y + ways[i].dy);
        if (!blocker || std::find_if(told, told + i, [&](const char* t) { return t && !std::strcmp(t, blocker); }) != told + i)
            continue;
        told[i] = blocker;
        add(w, first ? "" : ", ");
        first = false;
        add(w, blocker);
        // Every way blocked by the same, after its name.
        bool one = true;
        for (size_t j = i; j < std::size(ways); j++) {
            const char* other = map_blocker(s, at.x + ways[j].dx, at.y + ways[j].dy);
            if (!other || std::strcmp(other, blocker) != 0)
                continue;
            add(w, one ? " " : " and ");
            one = false;
            add(w, ways[j].name);
        }
    }
}

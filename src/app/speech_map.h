// The game's map as a listener is told it: the screen's left world_w x
// world_h cells, each glyph read as the catalogue's look of a kind of tile,
// wall, item or character (catalogue.h). What shows is what the dweller
// sees; a cell out of sight is blank. Directions are the arrow keys' (up is
// a row less), distances the steps to take each way.
#pragma once

#include "screen.h"
#include "words.h"

// Where the dweller shows: found, and its cell.
struct tplace {
    bool found;
    int x, y;
};

tplace map_dweller(const screen_state& s);

// "column X, row Y"
void add_place(twords& w, tplace at);

// The name of what stands in the way of a step onto (x, y) ("wall",
// "water"), or null where the map shows nothing that would.
const char* map_blocker(const screen_state& s, int x, int y);

// The items and creatures in sight around at, nearest first, at most most
// of each kind: "gold 2 right, 1 down, and 3 up; salamander 6 left", or
// "nothing in sight". With most 1, the nearest and how many there are: "gold
// 2 right, 1 down, nearest of 3".
void add_sights(twords& w, const screen_state& s, tplace at, int most);

// What stands in the way of each of the four steps from at: "wall up and
// left, water right", or "" where nothing does.
void add_around(twords& w, const screen_state& s, tplace at);

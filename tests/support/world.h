// Changes that tests and benchmarks make to a world built by game_set, each
// keeping the index grids in step with the lists as the game does, and a
// count of the generator's draws.
#pragma once

#include <vector>

#include "game.h"
#include "rand.h"

// Moves character i to (x, y) of level 0.
inline void world_move_char(tgame& g, int i, int x, int y)
{
    tchar& c = g.chars[i];
    if (g.char_at[0][c.x][c.y] == i)
        g.char_at[0][c.x][c.y] = -1;
    c.x = x;
    c.y = y;
    g.char_at[0][x][y] = i;
}

// Adds a wall like the world's first at (x, y) of level 0.
inline void world_add_wall(tgame& g, int x, int y)
{
    tobject& o = g.objects[g.object_count];
    o = g.objects[0];
    o.x = x;
    o.y = y;
    g.object_at[0][x][y] = g.object_count++;
}

// Takes every wall away, the border's too.
inline void world_clear_walls(tgame& g)
{
    g.object_count = 0;
    for (auto& column : g.object_at[0])
        for (int32_t& cell : column)
            cell = -1;
}

// The generator's first values, to tell how many draws a call made.
struct tdraws {
    std::vector<int> values;  // from the generator's start
    int start = 0;            // where the generator stood when the count began
};

// Puts the generator at draw n of its sequence and counts from there.
inline void draws_from(tdraws& d, int n)
{
    game_rand_reset();
    for (int i = 0; i < n; i++)
        game_rand();
    d.start = n;
}

// Records the generator's first n values, then puts it back at its start.
inline tdraws draws_record(int n)
{
    tdraws d;
    game_rand_reset();
    for (int i = 0; i < n; i++)
        d.values.push_back(game_rand());
    draws_from(d, 0);
    return d;
}

// How many draws were made since the count began: the generator's next value
// (drawn for the purpose) tells; -1 if it is not among the values recorded.
inline int draws_made(tdraws& d)
{
    int next = game_rand();
    for (int n = d.start; n < static_cast<int>(d.values.size()); n++)
        if (d.values[n] == next)
            return n - d.start;
    return -1;
}

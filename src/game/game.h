// The whole state of one game in one plain record, and the operations on it.
// Maps and index grids are indexed [x][y], screenw by screenh cells (the
// screen's size); every capacity is fixed, so a game allocates nothing while
// it runs.
#pragma once

#include <cstdint>

#include "console.h"

constexpr int max_levels = 10;
constexpr int max_tiles = 100;
constexpr int max_object_types = 10;
constexpr int max_objects = 1000;
constexpr int max_item_types = 10;
constexpr int max_items = 100;
constexpr int max_char_types = 10;
constexpr int max_chars = 100;
constexpr int max_frames = 8;

// One level map.
struct tmap {
    int32_t w;                         // columns in use, from 0
    int32_t h;                         // rows in use, from 0
    int32_t cell[screenw][screenh];  // tile index of each cell
};

// The walk value of a tile that characters may stand on; any other value
// blocks (water's is 2).
constexpr int32_t tile_walkable = 1;

// One tile type.
struct ttile {
    int32_t walk;                // tile_walkable, or a value that blocks
    int32_t nframes;             // animation frames in use, 1..8
    const char* name;            // a label; nothing shows it
    tsym frames[max_frames];
};

// A fixed object such as a wall; template and placed object alike.
struct tobject {
    int32_t x;
    int32_t y;
    int32_t level;
    int32_t kind;                // template index; -1 in a template
    int32_t nframes;
    const char* name;
    tsym frames[max_frames];
};

// An item lying on a map (gold); template and placed item alike.
struct titem {
    int32_t x;
    int32_t y;
    int32_t level;
    int32_t value;               // gold it is worth when picked up
    int32_t kind;
    const char* name;
    tsym look;
};

// A character, the player or a creature; template and live one alike.
struct tchar {
    int32_t x;
    int32_t y;
    int32_t level;
    int32_t delay;               // clock units between two actions
    int32_t ctime;               // may act once gtime has passed it (unsigned)
    int32_t gold;
    int32_t kind;
    const char* name;
    tsym look;
};

struct tgame {
    tmap maps[max_levels];
    ttile tiles[max_tiles];
    tobject object_types[max_object_types];
    tobject objects[max_objects];
    titem item_types[max_item_types];
    titem items[max_items];
    tchar char_types[max_char_types];
    tchar chars[max_chars];      // chars[0] is the player
    // The index grids, [level][x][y]: the index in its list of the entry
    // that stands on the cell, or -1. Built from the lists at setup and kept
    // in step with them by every operation that adds, moves or removes an
    // entry, so that a grid and its list always tell the same.
    int32_t object_at[max_levels][screenw][screenh];
    int32_t char_at[max_levels][screenw][screenh];
    int32_t item_at[max_levels][screenw][screenh];
    int32_t object_count;
    int32_t item_count;
    int32_t char_count;
    int32_t game_over;           // 1 once a creature has caught the player
    uint32_t gtime;              // the game clock
};

// World setup: builds a new game's world in g. Always 1.
int game_set(tgame& g);
// Rebuilds object_at, char_at and item_at from the lists. Always 1.
int game_set_tables(tgame& g);

// Cell queries: the index of the entry on (x, y) of level, or -1, by
// searching the list (the first in index order).
int game_get_objectidxy(const tgame& g, int x, int y, int level);
int game_get_itemidxy(const tgame& g, int x, int y, int level);
int game_get_charidxy(const tgame& g, int x, int y, int level);
// May a character stand on (x, y) of level? Only on the map, on a walkable
// tile, with no object and no character there. Items do not stand in the way.
// Asked of the grids, which tell what the lists do (level 0..9).
bool game_may_stand(const tgame& g, int x, int y, int level);
// Takes item i out of the list, moving later ones down (and their cells of
// item_at with them); 0 if i names none.
int game_remove_item(tgame& g, int i);

// Draws level with animation step anim, only what the player sees when fov
// is true, in one block write of the map's rectangle. False for a level
// outside 0..9, with nothing drawn.
bool game_draw(const tgame& g, int anim, int level, bool fov);

// The player's move and pickup for the key read this tick; dx and dy keep
// the last direction taken.
void game_player_move(tgame& g, int key, int& dx, int& dy);
// One run of the spawner: an attempt at new gold, then at a new creature.
void game_spawn(tgame& g);
// The creatures of level take their turns. Always 1.
int game_ai(tgame& g, int level);

// One frame of a level: tiles, objects, items and characters painted into a
// cell buffer, then put on the screen in one block write.
#include "fov.h"

namespace {

// The frame a thing of n frames shows at animation step anim, for n = 1..8:
// anim mod n, worked out once per frame rather than once per cell.
struct tframe_choice {
    int of_count[max_frames + 1];
};

tframe_choice frames_at(int anim)
{
    tframe_choice c{};
    for (int n = 1; n <= max_frames; n++)
        c.of_count[n] = anim == 0 ? 0 : anim % n;
    return c;
}

// A thing without a background colour of its own shows on its tile's.
int merged_attr(int thing, int tile)
{
    if (thing >= 16 || tile < 16)
        return thing;
    return thing + 16 * (tile / 16);
}

// One frame being painted: each tile's frame of this step, looked up once
// (the cells of the map name only tiles of one to eight frames), and the
// cell buffer.
struct tframe {
    const tmap& map;
    tframe_choice frame;
    tsym tile_looks[max_tiles][2];  // [tile][shown]: hidden, the blank;
                                    // a cell's two looks side by side
    int tile_attrs[max_tiles];      // the full attribute, for the colour merge
    tsym* cells;                    // screenw * screenh
};

void choose_tile_frames(const tgame& g, tframe& f)
{
    for (int t = 0; t < max_tiles; t++) {
        const ttile& tile = g.tiles[t];
        const bool drawable = tile.nframes >= 1 && tile.nframes <= max_frames;
        const tsym& look = tile.frames[drawable ? f.frame.of_count[tile.nframes] : 0];
        f.tile_looks[t][0] = tsym{0, 0};
        f.tile_looks[t][1] = look;
        f.tile_attrs[t] = look.attr;
    }
}

// Paints look at (x, y) on the background of the tile there.
void put_thing(tframe& f, int x, int y, const tsym& look)
{
    const int tile_attr = f.tile_attrs[f.map.cell[x][y]];
    f.cells[y * screenw + x] = tsym{look.sym, merged_attr(look.attr, tile_attr)};
}

}  // namespace

bool game_draw(const tgame& g, int anim, int level, bool fov)
{
    if (level < 0 || level > max_levels - 1)
        return false;
    const int w = g.maps[level].w;
    const int h = g.maps[level].h;
    // Every cell of the map's rectangle is written below, and only those go
    // to the screen, so the buffer needs no clearing first.
    tsym cells[screenw * screenh];
    tframe f{g.maps[level], frames_at(anim), {}, {}, cells};
    choose_tile_frames(g, f);
    // Bit y of seen[x]: cell (x, y) is shown.
    uint32_t seen[screenw];
    if (fov)
        game_fov_columns(g, level, seen);
    else
        for (uint32_t& column : seen)
            column = ~0u;
    auto shown = [&](int x, int y) { return seen[x] >> y & 1; };

    for (int x = 0; x < w; x++) {
        // Shown or not picks a table, not a branch: a jump would be hard to
        // predict along the edges of shadows. The column's bits are shifted
        // down a row at a time.
        uint32_t column = seen[x];
        for (int y = 0; y < h; y++, column >>= 1)
            cells[y * screenw + x] = f.tile_looks[f.map.cell[x][y]][column & 1];
    }
    for (int i = 0; i < g.object_count; i++) {
        const tobject& o = g.objects[i];
        if (o.level == level && shown(o.x, o.y))
            put_thing(f, o.x, o.y, o.frames[f.frame.of_count[o.nframes]]);
    }
    for (int i = 0; i < g.item_count; i++) {
        const titem& it = g.items[i];
        if (it.level == level && shown(it.x, it.y))
            put_thing(f, it.x, it.y, it.look);
    }
    for (int i = 0; i < g.char_count; i++) {
        const tchar& c = g.chars[i];
        if (c.level == level && shown(c.x, c.y))
            put_thing(f, c.x, c.y, c.look);
    }

    // An empty level has no rectangle to write.
    if (w > 0 && h > 0)
        BufferOut(cells, con_rect{0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)});
    return true;
}

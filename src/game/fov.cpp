// The field of view, ray by ray.
#include "fov.h"

#include <cmath>

namespace {

struct tcorner {
    float ox, oy;
};

// The corners of a target cell, from its centre, in the order they are tried.
constexpr tcorner corners[] = {{-0.5f, -0.5f}, {+0.5f, -0.5f}, {-0.5f, +0.5f}, {+0.5f, +0.5f}};

constexpr float ray_step = 0.3f;

bool ray_gets_through(const tgame& g, int level, int px, int py, float dx, float dy)
{
    const tmap& map = g.maps[level];
    float len = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy));
    float stepx = static_cast<float>(double(dx) * ray_step / len);
    float stepy = static_cast<float>(double(dy) * ray_step / len);
    float ax = 0;
    float ay = 0;
    for (;;) {
        ax = ax + stepx;
        ay = ay + stepy;
        int cx = px + static_cast<int>(std::floor(double(ax) + 0.5));
        int cy = py + static_cast<int>(std::floor(double(ay) + 0.5));
        if (std::fabs(ax) >= std::fabs(dx) || std::fabs(ay) >= std::fabs(dy))
            return true;
        if (cx < 0 || cy < 0 || cx >= map.w || cy >= map.h)
            return false;
        if (g.object_at[level][cx][cy] != -1 || g.char_at[level][cx][cy] >= 1)
            return false;
    }
}

}  // namespace

void game_fov(const tgame& g, int level, bool visible[map_cols][map_rows])
{
    const tmap& map = g.maps[level];
    int px = g.chars[0].x;
    int py = g.chars[0].y;
    for (int y = 0; y < map.h; y++)
        for (int x = 0; x < map.w; x++) {
            if (x == px || y == py) {
                visible[x][y] = true;
                continue;
            }
            for (const tcorner& c : corners)
                if (ray_gets_through(g, level, px, py, float(x - px) + c.ox, float(y - py) + c.oy)) {
                    visible[x][y] = true;
                    break;
                }
        }
}

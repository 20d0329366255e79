// The field of view read straight from its rules, for the tests and the
// benchmark to hold game_fov against: every cell of the screen, four rays
// each, every ray marched step by step. Slow on purpose; nothing shared
// with the production code.
#pragma once

#include <cmath>

#include "game.h"

// The step length along a ray, in single precision.
constexpr float fov_ref_step = 0.3f;

// The corners of a target cell, from its centre, in the order they are tried.
constexpr float fov_ref_corners[4][2] = {{-0.5f, -0.5f}, {+0.5f, -0.5f}, {-0.5f, +0.5f}, {+0.5f, +0.5f}};

// The length of (dx, dy): the root in double precision, kept in single.
inline float fov_ref_len(float dx, float dy)
{
    return static_cast<float>(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
}

// The advance per step along d: computed in double, kept in single.
inline float fov_ref_stepof(float d, float len)
{
    return static_cast<float>(double(d) * double(fov_ref_step) / double(len));
}

// How a ray ended.
struct fov_ref_ray_end {
    bool reached;  // true: it reached its corner; false: something stopped it
    int steps;     // the step it ended on, from 1
    int cx, cy;    // the cell its position rounded to on that step
};

// Marches the ray from the centre of (px, py) to the corner at (dx, dy) from
// it. stops(cx, cy) is asked about the cell of every step that has not
// reached the corner, and answers whether that cell ends the ray.
template <typename Stops>
fov_ref_ray_end fov_ref_ray(int px, int py, float dx, float dy, Stops stops)
{
    float len = fov_ref_len(dx, dy);
    float stepx = fov_ref_stepof(dx, len);
    float stepy = fov_ref_stepof(dy, len);
    float ax = 0;
    float ay = 0;
    for (int step = 1;; step++) {
        ax = ax + stepx;
        ay = ay + stepy;
        int cx = px + static_cast<int>(std::floor(double(ax) + 0.5));
        int cy = py + static_cast<int>(std::floor(double(ay) + 0.5));
        if (std::fabs(ax) >= std::fabs(dx) || std::fabs(ay) >= std::fabs(dy))
            return {true, step, cx, cy};
        if (stops(cx, cy))
            return {false, step, cx, cy};
    }
}

// Sets visible[x][y] for every screen cell that the player sees on level.
inline void fov_reference(const tgame& g, int level, bool visible[screenw][screenh])
{
    const tmap& map = g.maps[level];
    const int px = g.chars[0].x;
    const int py = g.chars[0].y;
    auto stops = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= map.w || cy >= map.h)
            return true;
        return g.object_at[level][cx][cy] != -1 || g.char_at[level][cx][cy] >= 1;
    };
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            if (x == px || y == py) {
                visible[x][y] = true;
                continue;
            }
            for (const auto& corner : fov_ref_corners) {
                float dx = float(x - px) + corner[0];
                float dy = float(y - py) + corner[1];
                if (fov_ref_ray(px, py, dx, dy, stops).reached)
                    visible[x][y] = true;
            }
        }
}

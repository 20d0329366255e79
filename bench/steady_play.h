// Keys of steady play for the benchmarks, as bench/play_script.py writes
// them: a game, an arrow key every 150 to 600 ms for 25 seconds, 3 seconds
// more, and again.
#pragma once

#include <random>
#include <vector>

#include "virtual.h"

inline std::vector<vt_key> steady_play(int minutes)
{
    std::mt19937 random(1);
    const int arrows[] = {72, 80, 75, 77};
    std::vector<vt_key> keys;
    long long t = 0;
    while (t < minutes * 60000LL) {
        keys.push_back(vt_key{t, '1'});
        long long end = t + 25000;
        for (t += 1500; t < end; t += 150 + random() % 451) {
            keys.push_back(vt_key{t, 224});
            keys.push_back(vt_key{t, arrows[random() % 4]});
        }
        t += 3000;
    }
    return keys;
}

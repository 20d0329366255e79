// One field-of-view pass, the reference reading and game_fov side by side,
// and a whole frame with the field of view on, on three maps:
//   setup_1_1      the world of a new game, the player at (1, 1);
//   setup_30_12    the same, the player at (30, 12);
//   clutter_30_12  the same with about 15 % of the interior walled (fixed
//                  seed), the player at (30, 12).
// The one-off cost of game_fov's tables is reported in the context lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "fov.h"
#include "fov_reference.h"
#include "game.h"
#include "virtual.h"

namespace {

struct tbench_map {
    const char* name;
    int px, py;
    bool clutter;
};

constexpr tbench_map bench_maps[] = {
    {"setup_1_1", 1, 1, false},
    {"setup_30_12", 30, 12, false},
    {"clutter_30_12", 30, 12, true},
};

void add_wall(tgame& g, int x, int y)
{
    tobject& o = g.objects[g.object_count];
    o = g.objects[0];
    o.x = x;
    o.y = y;
    g.object_at[0][x][y] = g.object_count++;
}

std::unique_ptr<tgame> make_world(const tbench_map& m)
{
    auto game = std::make_unique<tgame>();
    tgame& g = *game;
    game_set(g);
    g.char_at[0][g.chars[0].x][g.chars[0].y] = -1;
    g.chars[0].x = m.px;
    g.chars[0].y = m.py;
    g.char_at[0][m.px][m.py] = 0;
    if (m.clutter) {
        std::mt19937 rng(15);
        for (int x = 1; x < 59; x++)
            for (int y = 1; y < 24; y++)
                if (rng() % 100 < 15 && g.char_at[0][x][y] == -1)
                    add_wall(g, x, y);
    }
    return game;
}

void fov_reference_pass(benchmark::State& state, const tgame* g)
{
    for (auto _ : state) {
        bool visible[map_cols][map_rows] = {};
        fov_reference(*g, 0, visible);
        benchmark::DoNotOptimize(visible);
    }
}

void fov_pass(benchmark::State& state, const tgame* g)
{
    for (auto _ : state) {
        bool visible[map_cols][map_rows] = {};
        game_fov(*g, 0, visible);
        benchmark::DoNotOptimize(visible);
    }
}

void draw_frame(benchmark::State& state, const tgame* g)
{
    int anim = 0;
    for (auto _ : state) {
        anim = (anim + 1) % 8;
        benchmark::DoNotOptimize(game_draw(*g, anim, 0, true));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    auto start = std::chrono::steady_clock::now();
    long bytes = game_fov_tables();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    benchmark::AddCustomContext("fov_tables_build_ms", std::to_string(took.count()));
    benchmark::AddCustomContext("fov_tables_bytes", std::to_string(bytes));

    vt_start({});
    static std::unique_ptr<tgame> worlds[std::size(bench_maps)];
    for (std::size_t i = 0; i < std::size(bench_maps); i++) {
        const tbench_map& m = bench_maps[i];
        worlds[i] = make_world(m);
        const tgame* g = worlds[i].get();
        const std::string name = m.name;
        benchmark::RegisterBenchmark(("BM_fov_reference/" + name).c_str(), fov_reference_pass, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_fov/" + name).c_str(), fov_pass, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_draw/" + name).c_str(), draw_frame, g)
            ->Unit(benchmark::kMicrosecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

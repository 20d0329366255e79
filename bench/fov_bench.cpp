// One field-of-view pass on each map of tests/support/fov_maps.h: the
// reference reading (BM_fov_reference), game_fov_columns in a flag a cell
// (BM_fov, game_fov of tests/support/fov_flags.h, which sets flags as
// libtcod does) and as the frame takes it (BM_fov_columns, bits), a whole
// frame with the field of view on (BM_draw) and, when libtcod is there, each
// of its algorithms on the same cells (BM_tcod/ALGO/MAP): objects and
// characters other than the player opaque, walls lit, no radius. libtcod's
// map is filled once outside the timing, so its figure is the pass alone,
// while game_fov's includes reading the game's grids.
// The one-off cost of game_fov's tables is reported in the context lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "fov.h"
#include "fov_flags.h"
#include "fov_maps.h"
#include "fov_reference.h"
#include "game.h"
#include "virtual.h"

#ifdef DWELLER_BENCH_TCOD
#include <libtcod/fov.h>
#endif

namespace {

void fov_reference_pass(benchmark::State& state, const tgame* g)
{
    for (auto _ : state) {
        bool visible[screenw][screenh] = {};
        fov_reference(*g, 0, visible);
        benchmark::DoNotOptimize(visible);
    }
}

void fov_pass(benchmark::State& state, const tgame* g)
{
    for (auto _ : state) {
        bool visible[screenw][screenh] = {};
        game_fov(*g, 0, visible);
        benchmark::DoNotOptimize(visible);
    }
}

void fov_columns_pass(benchmark::State& state, const tgame* g)
{
    for (auto _ : state) {
        uint32_t seen[screenw];
        game_fov_columns(*g, 0, seen);
        benchmark::DoNotOptimize(seen);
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

#ifdef DWELLER_BENCH_TCOD
struct ttcod_algo {
    const char* name;
    TCOD_fov_algorithm_t algo;
};

constexpr ttcod_algo tcod_algos[] = {
    {"FOV_BASIC", FOV_BASIC},
    {"FOV_SHADOW", FOV_SHADOW},
    {"FOV_PERMISSIVE_8", FOV_PERMISSIVE_8},
    {"FOV_RESTRICTIVE", FOV_RESTRICTIVE},
    {"FOV_SYMMETRIC_SHADOWCAST", FOV_SYMMETRIC_SHADOWCAST},
};

TCOD_Map* tcod_map_of(const tgame& g)
{
    const tmap& map = g.maps[0];
    TCOD_Map* m = TCOD_map_new(map.w, map.h);
    for (int x = 0; x < map.w; x++)
        for (int y = 0; y < map.h; y++) {
            const bool opaque = g.object_at[0][x][y] != -1 || g.char_at[0][x][y] >= 1;
            TCOD_map_set_properties(m, x, y, !opaque, !opaque);
        }
    return m;
}

void tcod_pass(benchmark::State& state, TCOD_Map* m, int px, int py, TCOD_fov_algorithm_t algo)
{
    for (auto _ : state) {
        TCOD_map_compute_fov(m, px, py, 0, true, algo);
        benchmark::DoNotOptimize(m->cells);
        benchmark::ClobberMemory();
    }
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    auto start = std::chrono::steady_clock::now();
    long bytes = game_fov_tables();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    benchmark::AddCustomContext("fov_tables_build_ms", std::to_string(took.count()));
    benchmark::AddCustomContext("fov_tables_bytes", std::to_string(bytes));

    vt_start({});
    constexpr std::size_t n = std::size(fov_maps);
    static std::unique_ptr<tgame> worlds[n];
    for (std::size_t i = 0; i < n; i++) {
        const tfov_map& m = fov_maps[i];
        worlds[i] = std::make_unique<tgame>();
        fov_map_build(*worlds[i], m);
        const tgame* g = worlds[i].get();
        const std::string name = m.name;
        benchmark::RegisterBenchmark(("BM_fov_reference/" + name).c_str(), fov_reference_pass, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_fov/" + name).c_str(), fov_pass, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_fov_columns/" + name).c_str(), fov_columns_pass, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_draw/" + name).c_str(), draw_frame, g)
            ->Unit(benchmark::kMicrosecond);
#ifdef DWELLER_BENCH_TCOD
        TCOD_Map* tm = tcod_map_of(*g);  // kept to the end of the process
        for (const ttcod_algo& a : tcod_algos)
            benchmark::RegisterBenchmark(("BM_tcod/" + std::string(a.name) + "/" + name).c_str(),
                                         tcod_pass, tm, m.px, m.py, a.algo)
                ->Unit(benchmark::kMicrosecond);
#endif
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

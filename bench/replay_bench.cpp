// Replayed game ticks per second: the whole program on the virtual backend,
// playing ten minutes of virtual time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "menu.h"
#include "runner.h"

namespace {

// Games are lost after a few hundred ticks when nobody plays, so a 1 comes
// every ten seconds: the menu takes it at once after a lost game, and a game
// that is still running takes it as a key that does nothing. The run ends at
// the time limit, in the middle of a game.
void replayed_ticks(benchmark::State& state)
{
    const long long minutes = state.range(0);
    const long long until = 1000 + minutes * 60000;
    std::vector<vt_key> keys;
    for (long long t = 0; t < until; t += 10000)
        keys.push_back(vt_key{t, '1'});
    long long ticks = 0;
    std::vector<int> sleeps;
    for (auto _ : state) {
        sleeps.clear();
        run_start(keys, until);
        vt_log_sleeps(&sleeps);
        std::string end = run_end_text(run_to_end(main_menu));
        if (end != "until")
            state.SkipWithError(("the run ended with " + end).c_str());
        ticks = 0;
        for (int ms : sleeps)
            ticks += ms == 50;
    }
    vt_log_sleeps(nullptr);
    state.SetItemsProcessed(state.iterations() * ticks);
    state.counters["ticks"] = static_cast<double>(ticks);
}

}  // namespace

BENCHMARK(replayed_ticks)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Replayed game ticks per second: the whole program on the virtual backend,
// playing ten minutes of virtual time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "menu.h"
#include "vscreen.h"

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
    for (auto _ : state) {
        std::string end = run_with(keys, main_menu, until);
        if (end != "until")
            state.SkipWithError(("the run ended with " + end).c_str());
        ticks = 0;
        for (int ms : vt_sleeps())
            ticks += ms == 50;
    }
    state.SetItemsProcessed(state.iterations() * ticks);
    state.counters["ticks"] = static_cast<double>(ticks);
}

}  // namespace

BENCHMARK(replayed_ticks)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

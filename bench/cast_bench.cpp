// The cast writer on the screens of real play, against the replay that
// makes them: three minutes of steady play (as bench/play_script.py writes
// it: a game, an arrow key every 150 to 600 ms for 25 seconds, 3 seconds
// more), replayed with and without a cast made of every frame presented,
// and those frames encoded alone. The cast goes to memory here; the whole
// program's figures with the file written, its peak memory and the cast's
// size are bench/cast_bench.py's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "cast.h"
#include "menu.h"
#include "screen.h"
#include "runner.h"
#include "steady_play.h"

namespace {

const std::vector<vt_key>& play()
{
    static const std::vector<vt_key> keys = steady_play(3);
    return keys;
}

struct tframe {
    long long ms;
    tsym cells[screenh][screenw];
    int cursor;
    bool visible;
};

struct {
    cast_writer writer;
    unsigned version;
    std::vector<tframe>* frames;  // when frames are kept rather than cast
    size_t bytes;
} cast;

void on_present(long long clock)
{
    if (cast.writer.started && screen.version == cast.version)
        return;
    cast.version = screen.version;
    if (cast.frames) {
        cast.frames->push_back(tframe{clock, {}, screen.cursor, screen.cursor_visible});
        std::memcpy(cast.frames->back().cells, screen.cells, sizeof screen.cells);
        cast.writer.started = true;
        return;
    }
    cast_frame(cast.writer, clock, screen.cells, screen.cursor, screen.cursor_visible);
    // Taken away as dweller-replay writes it to its file.
    if (cast.writer.out.size() >= 1 << 16) {
        cast.bytes += cast.writer.out.size();
        cast.writer.out.clear();
    }
}

void replay(benchmark::State& state)
{
    const bool with_cast = state.range(0) != 0;
    for (auto _ : state) {
        cast.frames = nullptr;
        cast.bytes = 0;
        cast_start(cast.writer, "play", nullptr);
        vt_on_present(with_cast ? on_present : nullptr);
        run_start(play(), 99999999);
        std::string end = run_end_text(run_to_end(main_menu));
        vt_on_present(nullptr);
        if (end != "keys")
            state.SkipWithError(("the run ended with " + end).c_str());
    }
    if (with_cast)
        state.counters["cast_bytes"] = static_cast<double>(cast.bytes + cast.writer.out.size());
}

// Only the encoding: the frames of one replay, made once, then cast, each
// copied into place first as the game draws it (so that it is at hand in
// the cache, as the screen is when a frame is presented).
void cast_frames(benchmark::State& state)
{
    static std::vector<tframe> frames;
    if (frames.empty()) {
        cast.frames = &frames;
        cast.writer.started = false;
        vt_on_present(on_present);
        run_start(play(), 99999999);
        run_to_end(main_menu);
        vt_on_present(nullptr);
        cast.frames = nullptr;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        cast_start(cast.writer, "play", nullptr);
        bytes = 0;
        for (const tframe& f : frames) {
            static tsym drawn[screenh][screenw];
            std::memcpy(drawn, f.cells, sizeof drawn);
            cast_frame(cast.writer, f.ms, drawn, f.cursor, f.visible);
            if (cast.writer.out.size() >= 1 << 16) {
                bytes += cast.writer.out.size();
                cast.writer.out.clear();
            }
        }
        bytes += cast.writer.out.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames.size()));
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames.size());
}

}  // namespace

BENCHMARK(replay)->Arg(0)->Arg(1)->ArgName("cast")->Unit(benchmark::kMillisecond);
BENCHMARK(cast_frames)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

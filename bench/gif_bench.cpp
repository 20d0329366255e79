// GIFs of real play: three minutes of steady play (steady_play.h) replayed
// with the GIF's frames made of every screen presented, and those frames
// encoded alone, by the encoder of our own and by giflib's, each with the
// size it makes. The whole program's figures with the file written, beside
// a plain replay, gifsicle and ImageMagick, are bench/gif_bench.py's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "colors.h"
#include "font.h"
#include "gif.h"
#include "gif_giflib.h"
#include "gif_lzw.h"
#include "menu.h"
#include "runner.h"
#include "screen.h"
#include "steady_play.h"

namespace {

const tfont& font()
{
    return font_vga();
}

struct {
    gif_writer writer;
    unsigned version;
    bool looked;
    std::vector<tgif_frame>* frames;  // kept for the encoders, or only counted
    long long made;
} gif;

void on_present(long long clock)
{
    if (gif.looked && screen.version == gif.version)
        return;
    gif.looked = true;
    gif.version = screen.version;
    if (gif_screen(gif.writer, clock, screen.cells)) {
        gif.made++;
        if (gif.frames)
            gif.frames->push_back(gif.writer.frame);
    }
}

void run_play(std::vector<tgif_frame>* frames)
{
    gif.frames = frames;
    gif.made = 0;
    gif.looked = false;
    gif_start(gif.writer, font(), {0, gif_never, gif_never});
    vt_on_present(on_present);
    run_start(steady_play(3), 99999999);
    run_to_end(main_menu);
    vt_on_present(nullptr);
    while (gif_end(gif.writer, vt_clock()))
        if (frames)
            frames->push_back(gif.writer.frame);
}

// The replay alone, and with every frame made (but not encoded).
void replay(benchmark::State& state)
{
    const bool with_frames = state.range(0) != 0;
    for (auto _ : state) {
        if (with_frames) {
            run_play(nullptr);
        } else {
            run_start(steady_play(3), 99999999);
            run_to_end(main_menu);
        }
    }
    if (with_frames)
        state.counters["frames"] = static_cast<double>(gif.made);
}

const std::vector<tgif_frame>& frames()
{
    static std::vector<tgif_frame> made;
    if (made.empty())
        run_play(&made);
    return made;
}

void encode_ours(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        gif_lzw e;
        gif_lzw_start(e, 640, 400, color_rgb);
        bytes = 0;
        for (const tgif_frame& f : frames()) {
            gif_lzw_frame(e, f);
            bytes += e.out.size();
            e.out.clear();
        }
        gif_lzw_end(e);
        bytes += e.out.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames().size()));
    state.counters["bytes"] = static_cast<double>(bytes);
}

void encode_giflib(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        gif_giflib e;
        if (!gif_giflib_start(e, 640, 400, color_rgb)) {
            state.SkipWithError(gif_giflib_error(e));
            return;
        }
        bytes = 0;
        for (const tgif_frame& f : frames()) {
            gif_giflib_frame(e, f);
            bytes += e.out.size();
            e.out.clear();
        }
        gif_giflib_end(e);
        bytes += e.out.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames().size()));
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(replay)->Arg(0)->Arg(1)->ArgName("frames")->Unit(benchmark::kMillisecond);
BENCHMARK(encode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(encode_giflib)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

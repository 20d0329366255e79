// The matcher on a picture of the page's size (640 x 400): a photograph's
// mix of smooth light, fine texture and sharp edges, made here, with a font
// made here; each way of dithering (BM_match/none, /ordered, /diffusion).
// And a camera's picture (4000 x 3000) scaled onto the page's pixels
// (BM_scale). The whole of dweller-page convert is timed in docs/pictures.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "picture.h"
#include "test_font.h"

namespace {

timage picture()
{
    timage im{640, 400, std::vector<float>(640 * 400 * 3)};
    uint32_t seed = 1;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            for (int c = 0; c < 3; c++) {
                seed = seed * 1103515245u + 12345u;
                double noise = ((seed >> 16) & 255) / 255.0 - 0.5;
                double v = 0.5 + 0.35 * std::sin(x / 50.0 + c) * std::cos(y / 37.0 - 2 * c) + 0.1 * noise;
                if ((x / 80 + y / 100) % 2 == 0 && x % 80 < 40)
                    v = v * 0.3;  // edges
                im.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c] = static_cast<float>(std::clamp(v, 0.0, 1.0));
            }
    return im;
}

void BM_match(benchmark::State& state, tdither dither)
{
    const timage im = picture();
    const tfont font = test_font();
    tpage page;
    for (auto _ : state) {
        picture_match(im, font, tmatch{dither, glyphs_all, true}, page);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK_CAPTURE(BM_match, none, dither_none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_match, ordered, dither_ordered)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_match, diffusion, dither_diffusion)->Unit(benchmark::kMillisecond);

void BM_scale(benchmark::State& state)
{
    tpicture p{4000, 3000, std::vector<unsigned char>(4000 * 3000 * 3), {}};
    for (size_t i = 0; i < p.rgb.size(); i++)
        p.rgb[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    timage im;
    for (auto _ : state) {
        picture_scale(p, 640, 400, false, 0, im);
        benchmark::DoNotOptimize(im);
    }
}
BENCHMARK(BM_scale)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Pictures scaled into the page's pixels: each pixel the average, in linear
// light, of the part of the picture under it (fractions of pixels at its
// edges weighed by how much of them it covers), so a downscaled picture
// keeps its brightness and a small one grows into sharp-edged squares.
#include <algorithm>
#include <cmath>

#include "picture.h"

namespace {

// One axis: the source pixels under each of n output pixels, and their weights.
struct taxis {
    std::vector<int> first, count, at;  // at: where its weights start
    std::vector<float> weights;
};

taxis axis(int source, int n)
{
    taxis a;
    double scale = static_cast<double>(source) / n;
    for (int o = 0; o < n; o++) {
        double lo = o * scale, hi = (o + 1) * scale;
        int first = std::min(static_cast<int>(lo), source - 1);
        int last = std::max(first, std::min(static_cast<int>(std::ceil(hi)) - 1, source - 1));
        a.first.push_back(first);
        a.count.push_back(last - first + 1);
        a.at.push_back(static_cast<int>(a.weights.size()));
        double sum = 0;
        for (int i = first; i <= last; i++)
            sum += std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
        for (int i = first; i <= last; i++)
            a.weights.push_back(static_cast<float>((std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i))) / sum));
    }
    return a;
}

}  // namespace

void picture_scale(const tpicture& picture, int width, int height, bool letterbox, uint32_t background, timage& image)
{
    image.width = width;
    image.height = height;
    image.rgb.assign(static_cast<size_t>(width) * height * 3, 0.0f);
    const float under[3] = {srgb_to_linear(static_cast<unsigned char>(background >> 16)),
                            srgb_to_linear(static_cast<unsigned char>(background >> 8)),
                            srgb_to_linear(static_cast<unsigned char>(background))};
    // Where the picture goes: all of the image, or the largest rectangle of
    // its proportions, centred.
    int pw = width, ph = height;
    if (letterbox && picture.width > 0 && picture.height > 0) {
        double s = std::min(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
        pw = std::clamp(static_cast<int>(std::lround(picture.width * s)), 1, width);
        ph = std::clamp(static_cast<int>(std::lround(picture.height * s)), 1, height);
    }
    const int ox = (width - pw) / 2, oy = (height - ph) / 2;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (x < ox || x >= ox + pw || y < oy || y >= oy + ph)
                std::copy(under, under + 3, &image.rgb[(static_cast<size_t>(y) * width + x) * 3]);
    if (picture.width < 1 || picture.height < 1)
        return;

    float linear_of[256];  // here, where the loop can take it without a call a byte
    for (int v = 0; v < 256; v++)
        linear_of[v] = srgb_to_linear(static_cast<unsigned char>(v));
    if (pw == picture.width && ph == picture.height) {
        // Pixel for pixel (each the one pixel under it, all of its weight),
        // without the sums.
        for (int y = 0; y < ph; y++) {
            const unsigned char* in = &picture.rgb[static_cast<size_t>(y) * pw * 3];
            float* out = &image.rgb[(static_cast<size_t>(oy + y) * width + ox) * 3];
            for (int i = 0; i < pw * 3; i++)
                out[i] = linear_of[in[i]];
        }
        return;
    }
    const taxis across = axis(picture.width, pw), down = axis(picture.height, ph);
    std::vector<float> linear(static_cast<size_t>(picture.width) * 3), row(static_cast<size_t>(pw) * 3);
    int lowest = 0;  // the first output row that source rows still reach
    for (int sy = 0; sy < picture.height; sy++) {
        const unsigned char* in = &picture.rgb[static_cast<size_t>(sy) * picture.width * 3];
        for (size_t i = 0; i < linear.size(); i++)
            linear[i] = linear_of[in[i]];
        for (int x = 0; x < pw; x++) {
            float sum[3] = {0, 0, 0};
            for (int k = 0; k < across.count[x]; k++) {
                float wt = across.weights[across.at[x] + k];
                const float* p = &linear[static_cast<size_t>(across.first[x] + k) * 3];
                sum[0] += wt * p[0], sum[1] += wt * p[1], sum[2] += wt * p[2];
            }
            std::copy(sum, sum + 3, &row[static_cast<size_t>(x) * 3]);
        }
        while (lowest < ph && down.first[lowest] + down.count[lowest] <= sy)
            lowest++;
        for (int o = lowest; o < ph && down.first[o] <= sy; o++) {
            float wt = down.weights[down.at[o] + sy - down.first[o]];
            float* out = &image.rgb[(static_cast<size_t>(oy + o) * width + ox) * 3];
            for (size_t i = 0; i < row.size(); i++)
                out[i] += wt * row[i];
        }
    }
}

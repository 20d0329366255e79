// The check both picture readers pass: any input ends in a picture of at
// most the pixels allowed (fuzzed at 1 Mpixel, to keep inputs fast), three
// bytes each, or in a reason with no picture; a picture scaled onto a
// page's pixels, stretched or letterboxed, is light within 0..1.
#pragma once

#include <string>

#include "check.h"
#include "picture.h"

constexpr uint64_t fuzz_most_pixels = uint64_t(1) << 20;

inline void expect_picture(bool ok, const tpicture& picture, const std::string& error, bool letterbox)
{
    if (!ok) {
        expect(!error.empty(), "a refused picture has a reason");
        expect(picture.rgb.empty(), "a refused picture leaves no pixels");
        return;
    }
    expect(picture.width >= 1 && picture.height >= 1, "a picture has pixels");
    expect(uint64_t(picture.width) * uint64_t(picture.height) <= fuzz_most_pixels, "no more pixels than allowed");
    expect(picture.rgb.size() == size_t(picture.width) * size_t(picture.height) * 3, "three bytes a pixel");
    timage image;
    picture_scale(picture, 80, 50, letterbox, 0x336699, image);
    expect(image.rgb.size() == size_t(80 * 50 * 3), "the scaled picture's size");
    for (float v : image.rgb)
        expect(v >= 0.0f && v <= 1.0001f, "light within 0..1");
}

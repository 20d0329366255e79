// PSF console fonts (dweller-page's --font): any file, plain or gzip, ends
// in a font of a sane size with every glyph's bytes there, or a reason.
#include "check.h"
#include "font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tfont font;
    std::string error;
    if (psf_read(data, size, font, &error) != result_ok) {
        expect(!error.empty(), "a refused font has a reason");
        return 0;
    }
    expect(font.width >= 1 && font.width <= 32 && font.height >= 1 && font.height <= 64, "the glyph size");
    expect(font.row_bytes == (font.width + 7) / 8, "the bytes of a row of pixels");
    expect(font.glyphs.size() == static_cast<size_t>(256 * font.height * font.row_bytes), "every glyph's bytes");
    return 0;
}

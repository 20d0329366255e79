/*
 * Unpacks a frame's spans, their pixels stored end to end, into one full rectangle.
 */
#include "gif_frame.h"

#include <cstddef>


void gif_frame_rows(const tgif_frame& f, std::vector<unsigned char>& rows)
{
    // With no free colour, -1 becomes 255, but one span then covers the whole rectangle.
    const unsigned char t = static_cast<unsigned char>(f.transparent);
    rows.assign(static_cast<size_t>(f.width) * f.height, t);
    const unsigned char* p = f.pixels.data();
    for (const tgif_span& s : f.spans)
        for (uint32_t i = 0; i < s.length; i++, p++)
            rows[s.at + i] = !(*p & gif_unchanged) ? *p : f.transparent < 0 ? *p & 15 : t;
}

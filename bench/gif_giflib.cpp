/*
 * Turns frames into a GIF through giflib, which hands its bytes to a callback that appends them to
 * the caller's out. Start opens the encoder and writes the header, each frame call adds one or
 * more images, and end closes the file, which adds the last bytes to out. A null file marks an
 * encoder that failed or ended, and the frame and end calls then return false.
 */
#include "gif_giflib.h"

#include <gif_lib.h>

#include <algorithm>

namespace {

int take(GifFileType* file, const GifByteType* bytes, int n)
{
    // UserData is the pointer given to EGifOpen, so the gif_giflib must stay at one address from
    // start to end.
    static_cast<gif_giflib*>(file->UserData)->out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
}

// Ends e after a call that failed.
bool failed(gif_giflib& e)
{
    // The code is copied first because closing frees the file; the close's own error is dropped to
    // keep the first cause.
    if (e.file) {
        e.error = e.file->Error;
        int ignored;
        EGifCloseFile(e.file, &ignored);
        e.file = nullptr;
    }
    return false;
}

bool put_frame(gif_giflib& e, const tgif_frame& f, long long delay)
{
    // Each image stays on screen, so transparent pixels of the next one show what was there
    // before.
    GraphicsControlBlock control = {DISPOSE_DO_NOT, false, static_cast<int>(delay),
                                    f.transparent >= 0 ? f.transparent : NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const int size = static_cast<int>(EGifGCBToExtension(&control, extension));
    if (EGifPutExtension(e.file, GRAPHICS_EXT_FUNC_CODE, size, extension) != GIF_OK ||
        EGifPutImageDesc(e.file, f.x, f.y, f.width, f.height, false, nullptr) != GIF_OK)
        return failed(e);
    gif_frame_rows(f, e.rows);
    for (int y = 0; y < f.height; y++)
        if (EGifPutLine(e.file, &e.rows[static_cast<size_t>(y) * f.width], f.width) != GIF_OK)
            return failed(e);
    return true;
}

}  // namespace

bool gif_giflib_start(gif_giflib& e, int width, int height, const uint32_t palette[16])
{
    e.out.clear();
    e.error = 0;
    e.file = EGifOpen(&e, take, &e.error);
    if (!e.file)
        return false;
    // Set before the screen descriptor, since the version goes out in the header written with it.
    EGifSetGifVersion(e.file, true);
    GifColorType colours[16];
    for (int c = 0; c < 16; c++)
        colours[c] = {static_cast<GifByteType>(palette[c] >> 16), static_cast<GifByteType>(palette[c] >> 8),
                      static_cast<GifByteType>(palette[c])};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (!map) {
        e.error = E_GIF_ERR_NOT_ENOUGH_MEM;
        return failed(e);
    }
    const bool put = EGifPutScreenDesc(e.file, width, height, 8, 0, map) == GIF_OK;
    // giflib keeps its own copy of the map, so ours goes whether or not the call worked.
    GifFreeMapObject(map);
    // Played over and over.
    static const GifByteType loop[3] = {1, 0, 0};
    if (!put || EGifPutExtensionLeader(e.file, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(e.file, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(e.file, 3, loop) != GIF_OK || EGifPutExtensionTrailer(e.file) != GIF_OK)
        return failed(e);
    return true;
}

bool gif_giflib_frame(gif_giflib& e, const tgif_frame& f)
{
    if (!e.file || !put_frame(e, f, std::min(f.delay, gif_longest_delay)))
        return false;
    const tgif_frame nothing = {0, 0, 1, 1, 0, 0, {}, {}};
    // A delay of 2.5 times the longest becomes three images: longest, longest, half; exactly the
    // longest adds none.
    for (long long left = f.delay - gif_longest_delay; left > 0; left -= gif_longest_delay)
        if (!put_frame(e, nothing, std::min(left, gif_longest_delay)))
            return false;
    return true;
}

bool gif_giflib_end(gif_giflib& e)
{
    if (!e.file)
        return false;
    int error = 0;
    const bool closed = EGifCloseFile(e.file, &error) == GIF_OK;
    e.file = nullptr;
    e.error = error;
    return closed;
}

const char* gif_giflib_error(const gif_giflib& e)
{
    // GifErrorString gives null for codes it does not know, 0 among them.
    const char* text = GifErrorString(e.error);
    return text ? text : "giflib failed";
}

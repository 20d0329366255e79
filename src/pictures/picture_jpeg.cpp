// JPEG pictures read by libjpeg(-turbo): whatever it decodes, as RGB, turned
// upright by the EXIF orientation. libjpeg reports errors through a
// callback that must not return, so they leave by longjmp back to the one
// place below that set it; nothing with a destructor lives between the two.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first; jerror.h names the codes.
#include <jerror.h>
#include <jpeglib.h>

#include "picture.h"

namespace {

// A progressive file may hold any number of scans, each a pass over the
// whole picture (real ones hold about ten): at most max_scans, and fewer in
// a large picture, so that scans times pixels stays within scan_work (a
// hostile file of empty scans costs about 8 ms a scan at 64 Mpixel).
constexpr int max_scans = 500, least_scans = 32;
constexpr uint64_t scan_work = uint64_t(1) << 31;
// What libjpeg may allocate for itself (a progressive picture's
// coefficients, two bytes each): 8192 x 8192 in colour with its chroma
// halved fits, and with the pixels scaled down at decoding the whole read
// stays within 256 MiB.
constexpr long max_memory = 200L << 20;

struct terrors {
    jpeg_error_mgr base;
    jmp_buf leave;
    char message[JMSG_LENGTH_MAX];
    int damage;  // warnings of corrupt data read past
    char first_damage[JMSG_LENGTH_MAX];
    int most_scans;
};

[[noreturn]] void on_error(j_common_ptr cinfo)
{
    terrors* e = reinterpret_cast<terrors*>(cinfo->err);
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE || cinfo->err->msg_code == JERR_OUT_OF_MEMORY)
        std::snprintf(e->message, sizeof e->message, "too large to decode");
    else
        cinfo->err->format_message(cinfo, e->message);
    std::longjmp(e->leave, 1);
}

// Warnings (level -1) are corrupt data that libjpeg reads past; a file that
// ends early is an error here, since what libjpeg makes of the rest is grey.
void on_message(j_common_ptr cinfo, int level)
{
    terrors* e = reinterpret_cast<terrors*>(cinfo->err);
    if (level >= 0)
        return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
        std::snprintf(e->message, sizeof e->message, "the file ends inside the picture");
        std::longjmp(e->leave, 1);
    }
    if (e->damage++ == 0)
        cinfo->err->format_message(cinfo, e->first_damage);
}

void on_progress(j_common_ptr cinfo)
{
    terrors* e = reinterpret_cast<terrors*>(cinfo->err);
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > e->most_scans) {
        std::snprintf(e->message, sizeof e->message, "more than %d progressive scans (the most a picture of its size may have)",
                      e->most_scans);
        std::longjmp(e->leave, 1);
    }
}

// The orientation in the first EXIF block among the saved APP1 markers.
int orientation_of(j_decompress_ptr cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return exif_orientation(m->data, m->data_length);
    return 1;
}

// A row of grey or of CMYK (as Adobe's programs write it, inverted: 255 is
// no ink; or not) as RGB.
void to_rgb(const unsigned char* in, unsigned char* rgb, int pixels, J_COLOR_SPACE space, bool inverted)
{
    for (int i = 0; i < pixels; i++, rgb += 3) {
        if (space == JCS_GRAYSCALE) {
            rgb[0] = rgb[1] = rgb[2] = in[i];
            continue;
        }
        const unsigned char* p = in + 4 * i;
        int k = inverted ? p[3] : 255 - p[3];
        for (int c = 0; c < 3; c++)
            rgb[c] = static_cast<unsigned char>(((inverted ? p[c] : 255 - p[c]) * k + 127) / 255);
    }
}

// How decoding ended.
enum { decoded, refused_by_libjpeg, too_large, header_read };

// What jpeg_read is asked for: the most pixels, the fewest it may scale
// down to (0: none), or the header alone.
struct trequest {
    uint64_t max_pixels;
    int least_width, least_height;
    bool header_only;
};

// libjpeg's scaling at decoding (1/2, 1/4, 1/8, whole blocks at once: the
// cheapest downscale there is) as far as the picture, turned upright, stays
// at least the size asked for.
void scale_at_decoding(j_decompress_ptr cinfo, const trequest& want, int orientation)
{
    if (want.least_width <= 0 || want.least_height <= 0)
        return;
    const bool turned = orientation >= 5;
    for (unsigned denom = 8; denom > 1; denom /= 2) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = denom;
        jpeg_calc_output_dimensions(cinfo);
        const unsigned w = turned ? cinfo->output_height : cinfo->output_width;
        const unsigned h = turned ? cinfo->output_width : cinfo->output_height;
        if (w >= unsigned(want.least_width) && h >= unsigned(want.least_height))
            return;
    }
    cinfo->scale_num = cinfo->scale_denom = 1;
}

// The decoding proper, from setjmp to the last call into libjpeg; the
// vectors belong to the caller and nothing here has a destructor, so a
// longjmp skips none. Grey comes out as grey (not every libjpeg makes RGB of
// it), CMYK as CMYK, both through a row of their own. The size is checked
// from the header, before anything of the picture's size is allocated.
int decode(j_decompress_ptr cinfo, tpicture& picture, std::vector<unsigned char>& row_in, const trequest& want,
           terrors& errors, int* orientation)
{
    if (setjmp(errors.leave))
        return refused_by_libjpeg;
    jpeg_read_header(cinfo, TRUE);
    *orientation = orientation_of(cinfo);  // the markers go with the rest of the header when decoding ends
    const uint64_t pixels = uint64_t(cinfo->image_width) * cinfo->image_height;
    if (pixels > want.max_pixels)
        return too_large;
    if (want.header_only)
        return header_read;
    errors.most_scans = static_cast<int>(std::clamp<uint64_t>(scan_work / std::max<uint64_t>(pixels, 1), least_scans, max_scans));
    J_COLOR_SPACE in = cinfo->jpeg_color_space;
    J_COLOR_SPACE out = in == JCS_GRAYSCALE ? JCS_GRAYSCALE : in == JCS_CMYK || in == JCS_YCCK ? JCS_CMYK : JCS_RGB;
    cinfo->out_color_space = out;
    scale_at_decoding(cinfo, want, *orientation);
    jpeg_start_decompress(cinfo);
    picture.width = static_cast<int>(cinfo->output_width);
    picture.height = static_cast<int>(cinfo->output_height);
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    row_in.resize(out == JCS_RGB ? 0 : static_cast<size_t>(picture.width) * cinfo->output_components);
    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned char* row = &picture.rgb[static_cast<size_t>(cinfo->output_scanline) * picture.width * 3];
        JSAMPROW rows[1] = {out == JCS_RGB ? row : row_in.data()};
        jpeg_read_scanlines(cinfo, rows, 1);
        if (out != JCS_RGB)
            to_rgb(row_in.data(), row, picture.width, out, cinfo->saw_Adobe_marker);
    }
    jpeg_finish_decompress(cinfo);
    return decoded;
}

// The picture, or its header alone (picture.rgb left empty).
bool read(const unsigned char* data, size_t size, tpicture& picture, std::string* error, const trequest& want)
{
    picture = tpicture{};
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
        *error = "not a JPEG picture";
        return false;
    }
    jpeg_decompress_struct cinfo;
    terrors errors;
    std::memset(&errors, 0, sizeof errors);
    errors.most_scans = max_scans;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_error;
    errors.base.emit_message = on_message;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = on_progress;
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = max_memory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    std::vector<unsigned char> row_in;
    int orientation = 1;
    int how = decode(&cinfo, picture, row_in, want, errors, &orientation);
    unsigned width = cinfo.image_width, height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    if (how == header_read) {
        const bool turned = orientation >= 5;
        picture.width = static_cast<int>(turned ? height : width);
        picture.height = static_cast<int>(turned ? width : height);
        return true;
    }
    if (how != decoded) {
        picture = tpicture{};
        *error = how == too_large ? std::to_string(width) + " x " + std::to_string(height) + " pixels: more than " +
                                        std::to_string(want.max_pixels >> 20) + " Mpixel, the most a picture may have"
                                  : errors.message;
        return false;
    }
    if (errors.damage > 0)
        picture.warnings.push_back("damaged in places, read past (libjpeg: " + std::string(errors.first_damage) + ")");
    picture_orient(picture, orientation);
    return true;
}

}  // namespace

int jpeg_read(const unsigned char* data, size_t size, tpicture& picture, std::string* error, uint64_t max_pixels,
              int least_width, int least_height)
{
    return read(data, size, picture, error, trequest{max_pixels, least_width, least_height, false}) ? result_ok
                                                                                                    : result_bad;
}

int jpeg_read_size(const unsigned char* data, size_t size, tpicture& picture, std::string* error)
{
    return read(data, size, picture, error, trequest{picture_max_pixels, 0, 0, true}) ? result_ok : result_bad;
}

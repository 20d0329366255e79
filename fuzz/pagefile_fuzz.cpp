// The page reader and writer on any file. The input is a file's whole
// content; the checks:
// - the reader gives the page of a plain line-by-line reading written here
//   from the rules, token by token (the real reader streams in fixed memory);
// - the writer's text is exactly the page file format;
// - that text reads back as the same page, and saves as the same bytes.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"
#include "pagefile.h"
#include "workdir.h"

namespace {

std::string in_path;
std::string out_path;

void write_file(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

std::string read_file(const std::string& path)
{
    std::string s;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        s.append(buffer, got);
    std::fclose(f);
    return s;
}

// The leading-integer rule as strtoll gives it, brought into int's range.
int token_value(const std::string& token)
{
    long long v = std::strtoll(token.c_str(), nullptr, 10);
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// The rules read plainly: lines split at LF, tokens at tabs.
void reference_read(const std::string& text, tpage& page)
{
    for (auto& row : page)
        for (auto& cell : row)
            cell = tsym{49, 7};
    size_t at = 0;
    for (int row = 0; row < screenh && at < text.size(); row++) {
        size_t lf = text.find('\n', at);
        std::string line = text.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
        at = lf == std::string::npos ? text.size() : lf + 1;
        size_t start = 0;
        for (int t = 0; t < 2 * screenw; t++) {
            size_t tab = line.find('\t', start);
            // strtoll stops at a NUL; the rule stops at any byte that is not a digit.
            int value = token_value(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (value <= 255) {
                if (t % 2 == 0)
                    page[row][t / 2].sym = static_cast<uint8_t>(value);
                else
                    page[row][t / 2].attr = value;
            }
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
    }
}

// The page file format, exactly: 25 lines of 160 numbers joined by tabs,
// LF between lines and none after the last.
std::string format_text(const tpage& page)
{
    std::string s;
    char number[16];
    for (int y = 0; y < screenh; y++) {
        for (int x = 0; x < screenw; x++) {
            std::snprintf(number, sizeof number, "%u\t%d", unsigned{page[y][x].sym}, int{page[y][x].attr});
            s += number;
            s += x < screenw - 1 ? "\t" : "";
        }
        s += y < screenh - 1 ? "\n" : "";
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    in_path = fuzz_workdir() + "in.scr";
    out_path = fuzz_workdir() + "out.scr";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_file(in_path, data, size);
    static tpage page, want, back;
    expect(LoadFileToPage(in_path.c_str(), page), "LoadFileToPage is always true");
    reference_read(std::string(reinterpret_cast<const char*>(data), size), want);
    expect_same_page(page, want, "the reader against the rules");

    int error = 0;
    expect(SavePageToFile(out_path.c_str(), page, &error), "SavePageToFile succeeds");
    std::string saved = read_file(out_path);
    expect(saved == format_text(page), "the writer's text is exactly the page file format");

    expect(LoadFileToPage(out_path.c_str(), back), "LoadFileToPage is always true");
    expect_same_page(back, page, "a saved page read back");
    expect(SavePageToFile(out_path.c_str(), back, &error), "SavePageToFile succeeds");
    expect(read_file(out_path) == saved, "a second save gives the same bytes");
    return 0;
}

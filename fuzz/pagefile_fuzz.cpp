// The page reader and writer on any file. The input is a file's whole
// content; the checks:
// - the reader gives the page of a plain line-by-line reading written here
//   from the rules, token by token (the real reader streams in fixed memory);
// - the rule of what a page keeps (PageKeepsAll) agrees with the same plain
//   reading, and reads the same page from memory as the reader from a file;
// - the writer's text is exactly the page file format;
// - that text reads back as the same page, and saves as the same bytes;
// - a file the page keeps whole comes back from a save number for number,
//   up to line breaks, signs and leading zeros.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The lines of a file: a final line break starts no new line.
std::vector<std::string> lines_of(const std::string& text)
{
    if (text.empty())
        return {};
    std::vector<std::string> lines = split(text, '\n');
    if (text.back() == '\n')
        lines.pop_back();
    return lines;
}

// A token the page keeps is empty or a whole decimal number: a sign or none,
// digits, in the int range and at most 255.
bool token_kept(const std::string& token)
{
    if (token.empty())
        return true;
    size_t digits = token[0] == '+' || token[0] == '-' ? 1 : 0;
    if (digits == token.size() || token.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    long long v = std::strtoll(token.c_str(), nullptr, 10);
    size_t significant = token.find_first_not_of('0', digits);
    if (significant != std::string::npos && token.size() - significant > 10)
        return false;  // beyond the int range whatever strtoll made of it
    return v >= INT_MIN && v <= 255;
}

// The page keeps the whole file: at most 25 lines, each (without the CR of a
// CR LF) at most 160 tokens that the page keeps.
bool reference_keeps_all(const std::string& text)
{
    std::vector<std::string> lines = lines_of(text);
    if (lines.size() > static_cast<size_t>(screenh))
        return false;
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> tokens = split(line, '\t');
        if (tokens.size() > static_cast<size_t>(2 * screenw))
            return false;
        for (const std::string& token : tokens)
            if (!token_kept(token))
                return false;
    }
    return true;
}

// The number a kept token comes back as from a save.
std::string saved_form(const std::string& token, bool glyph)
{
    long long v = std::strtoll(token.c_str(), nullptr, 10);
    return std::to_string(glyph ? (v & 0xFF) : v);
}

// Every token of a kept file, line by line, is the saved file's token at its
// place; the saved file goes on where the kept one stops.
void expect_numbers_kept(const std::string& text, const std::string& saved)
{
    std::vector<std::string> out = lines_of(saved);
    std::vector<std::string> in = lines_of(text);
    for (size_t k = 0; k < in.size(); k++) {
        std::string line = in[k];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> tokens = split(line, '\t');
        std::vector<std::string> saved_tokens = split(out[k], '\t');
        for (size_t t = 0; t < tokens.size(); t++)
            if (saved_form(tokens[t], t % 2 == 0) != saved_tokens[t]) {
                std::fprintf(stderr, "check failed: line %zu token %zu: '%s' saved as '%s'\n", k, t, tokens[t].c_str(),
                             saved_tokens[t].c_str());
                std::abort();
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

    const std::string text(reinterpret_cast<const char*>(data), size);
    bool kept_all = PageKeepsAll(reinterpret_cast<const char*>(data), size, back);
    expect_same_page(back, page, "the page read from memory and from the file");
    expect(kept_all == reference_keeps_all(text), "what the page keeps, against the rules");
    bool file_kept_all = !kept_all;
    LoadFileToPage(in_path.c_str(), back, &file_kept_all);
    expect(file_kept_all == kept_all, "what the page keeps, read from memory and from the file");

    int error = 0;
    expect(SavePageToFile(out_path.c_str(), page, &error), "SavePageToFile succeeds");
    std::string saved = read_file(out_path);
    expect(saved == format_text(page), "the writer's text is exactly the page file format");

    expect(LoadFileToPage(out_path.c_str(), back), "LoadFileToPage is always true");
    expect_same_page(back, page, "a saved page read back");
    expect(SavePageToFile(out_path.c_str(), back, &error), "SavePageToFile succeeds");
    expect(read_file(out_path) == saved, "a second save gives the same bytes");
    if (kept_all)
        expect_numbers_kept(text, saved);
    return 0;
}

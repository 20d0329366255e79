#include "script.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "record.h"
#include "result.h"
#include "shown.h"

bool whole_number(const std::string& text, long long* value)
{
    // Eighteen digits stay below 10^18, which fits a long long, so strtoll cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

namespace {

// The longest line a key or a blank line can need; comments may be longer,
// up to comment_cap.
constexpr size_t line_cap = 4096;
constexpr size_t comment_cap = 1 << 20;

// One line without its line break (a CR before the LF is dropped too): 0
// with *is_key when it is a key in *key, or nothing at all (a comment, a
// blank line); else why not.
const char* parse_line(std::string text, long long* last, vt_key* key, bool* is_key)
{
    *is_key = false;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    size_t first = text.find_first_not_of(" \t");
    // The # counts only in the first column: " # x" goes on as a key line and is refused for its
    // time.
    if (first == std::string::npos || text[0] == '#')
        return nullptr;
    size_t end = text.find_last_not_of(" \t");
    // With both ends trimmed, something other than a blank must follow the gap, so the search for
    // the code finds it.
    std::string body = text.substr(first, end - first + 1);
    size_t gap = body.find_first_of(" \t");
    if (gap == std::string::npos)
        return "expected \"MS CODE\"";
    std::string ms_text = body.substr(0, gap);
    std::string code_text = body.substr(body.find_first_not_of(" \t", gap));
    long long ms, code;
    if (!whole_number(ms_text, &ms))
        return "the time is not a decimal number of milliseconds";
    // The code text runs to the end of the line, so "5 6 7" gives "6 7" and is refused for its
    // space.
    if (!whole_number(code_text, &code) || code > 255)
        return "the key code is not a decimal number 0..255";
    if (ms < *last)
        return "the time is earlier than the line before";
    *last = ms;
    *key = vt_key{ms, static_cast<int>(code)};
    *is_key = true;
    return nullptr;
}

}  // namespace

int parse_script(const std::string& text, std::vector<vt_key>* keys, tscript_error* error)
{
    long long last = 0;
    size_t at = 0;
    for (int number = 1; at < text.size(); number++) {
        size_t lf = text.find('\n', at);
        size_t end = lf == std::string::npos ? text.size() : lf;
        vt_key key;
        bool is_key;
        if (const char* why = parse_line(text.substr(at, end - at), &last, &key, &is_key)) {
            *error = tscript_error{number, why};
            return result_bad;
        }
        if (is_key)
            keys->push_back(key);
        at = end + 1;
    }
    return result_ok;
}

void script_open(tscript_reader& r, std::FILE* file, bool growing)
{
    r = tscript_reader{file, 0, 0, false, false, false, growing};
}

int script_next(tscript_reader& r, vt_key* key, tscript_error* error)
{
    std::string line;
    for (;;) {
        line.clear();
        std::clearerr(r.file);  // a file that has grown reads on
        const long start = r.growing ? std::ftell(r.file) : 0;
        bool broken = false;  // the line ended in a line break
        const char* too_long = nullptr;
        size_t length = 0;
        int c;
        while ((c = std::getc(r.file)) != EOF) {
            if (c == '\n') {
                broken = true;
                break;
            }
            // A line longer than any key is refused as soon as it is, so that
            // an endless one (a device that never ends) cannot hold the reader.
            if (++length > line_cap && line[0] != '#') {
                too_long = "the line is too long to be a key";
                break;
            }
            if (length > comment_cap) {
                too_long = "the line is too long";
                break;
            }
            if (line.size() < line_cap)
                line += static_cast<char>(c);
        }
        if (r.growing && !broken && !too_long && !std::ferror(r.file)) {
            std::fseek(r.file, start, SEEK_SET);  // not whole yet: read again once it is
            return result_end;
        }
        if (line.empty() && !broken && !too_long) {
            if (std::ferror(r.file)) {
                int failed = errno ? errno : EIO;
                *error = tscript_error{0, result_text(failed)};
                return failed;
            }
            return result_end;
        }
        r.line++;
        if (too_long) {
            *error = tscript_error{r.line, too_long};
            return result_bad;
        }
        if (r.line == 1)
            r.recording = line.rfind(record_header_start, 0) == 0;
        if (r.recording && !broken) {
            r.cut = true;  // cut inside its last line: not a key to trust
            return result_end;
        }
        // A recording with CR LF line breaks ends as one with LF does.
        const size_t text = line.size() - (!line.empty() && line.back() == '\r' ? 1 : 0);
        r.whole = r.recording && line.compare(0, text, record_end_line) == 0 && text == sizeof record_end_line - 1;
        bool is_key;
        if (const char* why = parse_line(line, &r.last, key, &is_key)) {
            *error = tscript_error{r.line, why};
            return result_bad;
        }
        if (is_key)
            return result_ok;
    }
}

bool script_cut_short(const tscript_reader& r)
{
    // cut is asked as well because whole still speaks of the line before the cut one.
    return r.recording && (r.cut || !r.whole);
}

int script_check(std::FILE* file, tscript_error* error, bool* cut, long long* last_ms)
{
    tscript_reader check;
    script_open(check, file);
    vt_key key;
    int got;
    while ((got = script_next(check, &key, error)) == result_ok) {
    }
    *cut = script_cut_short(check);
    if (last_ms)
        *last_ms = check.last;
    std::rewind(file);
    return got == result_end ? result_ok : got;
}

std::string script_error_text(const char* path, const tscript_error& error)
{
    if (error.line == 0)
        return "cannot read " + shown(path) + ": " + error.why;
    return shown(path) + ": line " + std::to_string(error.line) + ": " + error.why;
}

std::string script_cut_text(const char* path)
{
    return shown(path) + ": warning: the recording was cut short (its last line is missing: a full disk, a "
                         "crash), so its end may not replay as it ran";
}

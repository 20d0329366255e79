#include "script.h"

#include <cstdlib>

bool whole_number(const std::string& text, long long* value)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

namespace {

// One line without its line break (a CR before the LF is dropped too); 0
// when it is a key, else why not.
const char* parse_line(std::string text, long long* last, std::vector<vt_key>* keys)
{
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[0] == '#')
        return nullptr;
    size_t end = text.find_last_not_of(" \t");
    std::string body = text.substr(first, end - first + 1);
    size_t gap = body.find_first_of(" \t");
    if (gap == std::string::npos)
        return "expected \"MS CODE\"";
    std::string ms_text = body.substr(0, gap);
    std::string code_text = body.substr(body.find_first_not_of(" \t", gap));
    long long ms, code;
    if (!whole_number(ms_text, &ms))
        return "the time is not a decimal number of milliseconds";
    if (!whole_number(code_text, &code) || code > 255)
        return "the key code is not a decimal number 0..255";
    if (ms < *last)
        return "the time is earlier than the line before";
    *last = ms;
    keys->push_back(vt_key{ms, static_cast<int>(code)});
    return nullptr;
}

}  // namespace

bool parse_script(const std::string& text, std::vector<vt_key>* keys, tscript_error* error)
{
    long long last = 0;
    size_t at = 0;
    for (int number = 1; at < text.size(); number++) {
        size_t lf = text.find('\n', at);
        size_t end = lf == std::string::npos ? text.size() : lf;
        if (const char* why = parse_line(text.substr(at, end - at), &last, keys)) {
            *error = tscript_error{number, why};
            return false;
        }
        at = end + 1;
    }
    return true;
}

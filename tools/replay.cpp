// dweller-replay: runs the whole program on the virtual backend from a key
// script, with no real sleeping, and prints how it ended with the screen.
//
//   dweller-replay SCRIPT [--until MS] [--trace]
//
// SCRIPT: lines "MS CODE" (virtual time in ms, key code 0..255), times never
// decreasing; blank lines and lines starting with '#' are skipped.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "menu.h"
#include "screen.h"
#include "virtual.h"

static void print_screen(const char* head)
{
    std::string out = head;
    out += screen_text();
    out += screen_attrs();
    std::fwrite(out.data(), 1, out.size(), stdout);
}

static void trace_sleep(long long clock, int ms)
{
    char head[64];
    std::snprintf(head, sizeof head, "@%lld sleep %d\n", clock, ms);
    print_screen(head);
}

// Reads a decimal number that fills the whole of text; false if it does not.
static bool whole_number(const std::string& text, long long* value)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

static int refuse(const char* path, int line, const char* why)
{
    std::fprintf(stderr, "dweller-replay: %s: line %d: %s\n", path, line, why);
    return 2;
}

// Reads the script into keys; 0, or the exit status after saying why.
static int read_script(const char* path, std::vector<vt_key>* keys)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "dweller-replay: cannot open %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    std::string text;
    long long last = 0;
    for (int number = 1; std::getline(in, text); number++) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[0] == '#')
            continue;
        size_t end = text.find_last_not_of(" \t");
        std::string body = text.substr(first, end - first + 1);
        size_t gap = body.find_first_of(" \t");
        if (gap == std::string::npos)
            return refuse(path, number, "expected \"MS CODE\"");
        std::string ms_text = body.substr(0, gap);
        std::string code_text = body.substr(body.find_first_not_of(" \t", gap));
        long long ms, code;
        if (!whole_number(ms_text, &ms))
            return refuse(path, number, "the time is not a decimal number of milliseconds");
        if (!whole_number(code_text, &code) || code > 255)
            return refuse(path, number, "the key code is not a decimal number 0..255");
        if (ms < last)
            return refuse(path, number, "the time is earlier than the line before");
        last = ms;
        keys->push_back(vt_key{ms, static_cast<int>(code)});
    }
    return 0;
}

static int usage()
{
    std::fputs("usage: dweller-replay SCRIPT [--until MS] [--trace]\n", stderr);
    return 2;
}

int main(int argc, char** argv)
{
    const char* script = nullptr;
    long long until = 3600000;
    bool trace = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(argv[i], "--until") == 0) {
            if (i + 1 == argc || !whole_number(argv[i + 1], &until))
                return usage();
            i++;
        } else if (!script && argv[i][0] != '-') {
            script = argv[i];
        } else {
            return usage();
        }
    }
    if (!script)
        return usage();
    std::vector<vt_key> keys;
    if (int failed = read_script(script, &keys))
        return failed;

    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    vt_start(keys, until);
    vt_on_sleep(trace ? trace_sleep : nullptr);
    std::string reason;
    try {
        reason = "exit " + std::to_string(main_menu());
    } catch (const vt_end& end) {
        reason = end.reason;
    }
    char head[64];
    std::snprintf(head, sizeof head, "@%lld end %s\n", vt_clock(), reason.c_str());
    print_screen(head);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

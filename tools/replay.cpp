// dweller-replay: runs the whole program on the virtual backend from a key
// script, with no real sleeping, and prints how it ended with the screen.
//
//   dweller-replay SCRIPT [--until MS] [--trace]
//
// SCRIPT: a key script (script.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "menu.h"
#include "screen.h"
#include "script.h"
#include "virtual.h"

// One record: the head line and the screen, in one write from a buffer kept
// from record to record.
static void print_screen(const char* head)
{
    static std::string out;
    out.assign(head);
    screen_append_text(out);
    screen_append_attrs(out);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

static void trace_sleep(long long clock, int ms)
{
    char head[64];
    std::snprintf(head, sizeof head, "@%lld sleep %d\n", clock, ms);
    print_screen(head);
}

// Reads the script into keys; 0, or the exit status after saying why.
static int read_script(const char* path, std::vector<vt_key>* keys)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "dweller-replay: cannot open %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    tscript_error error;
    if (!parse_script(text.str(), keys, &error)) {
        std::fprintf(stderr, "dweller-replay: %s: line %d: %s\n", path, error.line, error.why);
        return 2;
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

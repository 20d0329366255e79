// The terminal backend's key decoding: bytes as terminals send them, written
// into a pseudo-terminal that curses reads, and the console codes that come out.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal_keys.h"

namespace {

struct PtyTerminal {
    int master = -1, slave = -1;
    SCREEN* scr = nullptr;
    FILE* in = nullptr;
    FILE* out = nullptr;

    explicit PtyTerminal(const char* type)
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        fcntl(master, F_SETFL, O_NONBLOCK);
        in = fdopen(slave, "r");
        out = fdopen(dup(slave), "w");
        set_escdelay(25);
        scr = newterm(type, out, in);
        cbreak();
        noecho();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        drain();
    }
    ~PtyTerminal()
    {
        endwin();
        delscreen(scr);
        std::fclose(in);
        std::fclose(out);
        close(master);
    }
    void drain()
    {
        char buf[4096];
        while (read(master, buf, sizeof buf) > 0) {
        }
    }
    // Sends bytes as a terminal would and collects every code decoded.
    std::vector<int> codes_for(const std::string& bytes)
    {
        ssize_t ignored = write(master, bytes.data(), bytes.size());
        (void)ignored;
        usleep(20000);
        std::vector<int> codes;
        for (int idle = 0; idle < 3;) {
            int out[2];
            int n = term_decode(out);
            if (n < 0) {
                idle++;
                usleep(30000);
                continue;
            }
            codes.insert(codes.end(), out, out + n);
        }
        drain();
        return codes;
    }
};

using codes = std::vector<int>;

TEST(TerminalKeys, SequencesBecomeConsoleCodes)
{
    PtyTerminal t("xterm-256color");
    struct { const char* bytes; codes want; } cases[] = {
        {"\033OA", {224, 72}}, {"\033OB", {224, 80}}, {"\033OD", {224, 75}}, {"\033OC", {224, 77}},
        {"\033[A", {224, 72}}, {"\033[D", {224, 75}},   // normal-mode cursor keys
        {"\033OH", {224, 71}}, {"\033OF", {224, 79}}, {"\033[H", {224, 71}},
        {"\033[5~", {224, 73}}, {"\033[6~", {224, 81}}, {"\033[2~", {224, 82}}, {"\033[3~", {224, 83}},
        {"\033OP", {0, 59}}, {"\033OS", {0, 62}}, {"\033[15~", {0, 63}}, {"\033[21~", {0, 68}},
        {"\033[23~", {224, 133}}, {"\033[24~", {224, 134}},
        {"\r", {13}}, {"\x7f", {8}}, {"\b", {8}}, {"\t", {9}},
        {"a", {97}}, {"H", {72}}, {"1", {49}},
        {"\xc3\xa9", {130}},       // é, typed in a UTF-8 locale: its code page 437 code
        {"\xe2\x96\x91", {176}},   // ░
        {"\033", {27}},            // a lone Escape, after the escape delay
        {"\033[1;5A", {}},         // Ctrl-Up: not a key of the console
        {"\033[99~", {}},          // unknown: no code, never a stray Escape
        {"\033x", {}},             // Alt-x
        {"\xe2\x82\xac", {}},      // €, not in the code page
        {"ab", {97, 98}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.codes_for(c.bytes), c.want) << "bytes: " << (c.bytes[0] == 27 ? "ESC" : "") << (c.bytes + (c.bytes[0] == 27));
}

TEST(TerminalKeys, TableCoversTheSpecialKeys)
{
    struct { int key; codes want; } cases[] = {
        {KEY_UP, {224, 72}}, {KEY_DOWN, {224, 80}}, {KEY_LEFT, {224, 75}}, {KEY_RIGHT, {224, 77}},
        {KEY_HOME, {224, 71}}, {KEY_END, {224, 79}}, {KEY_PPAGE, {224, 73}}, {KEY_NPAGE, {224, 81}},
        {KEY_IC, {224, 82}}, {KEY_DC, {224, 83}}, {KEY_F(1), {0, 59}}, {KEY_F(10), {0, 68}},
        {KEY_F(11), {224, 133}}, {KEY_F(12), {224, 134}}, {KEY_BACKSPACE, {8}}, {KEY_ENTER, {13}},
        {KEY_F(13), {}}, {KEY_MOUSE, {}}, {KEY_RESIZE, {}},
    };
    for (const auto& c : cases) {
        int out[2];
        int n = term_key_codes(c.key, out);
        EXPECT_EQ(codes(out, out + n), c.want) << c.key;
    }
}

}  // namespace

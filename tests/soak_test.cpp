// A long run of the whole program, generated as it goes: about 200,000 game
// ticks in hundreds of games, some left with Escape and the rest lost to the
// creatures, with editing sessions between them that save pages. Keys are
// chosen when the program looks for one and the script has none left: a poll
// means a game is running, a wait means the main menu (an editing session is
// given whole, so it always ends there). The keys of the run, replayed from
// the start, must give the same run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dump.h"
#include "menu.h"
#include "overlay.h"
#include "pagefile.h"
#include "runner.h"
#include "tempdir.h"
#include "vscreen.h"

namespace {

namespace fs = std::filesystem;

constexpr long long no_end = 1ll << 60;  // the run ends by the generator's Escape

struct {
    uint64_t seed;
    int games;
    int sessions;
    int ticks_wanted;
    bool keep_keys;
    std::vector<vt_key> keys;  // every key given, in order, when keep_keys
    int ticks;                 // sleeps of 50 ms so far
} gen;

// The generator's own numbers, apart from the game's.
int pick(int n)
{
    gen.seed = gen.seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((gen.seed >> 33) % static_cast<uint64_t>(n));
}

int ticks_so_far()
{
    return gen.ticks;
}

void count_tick(long long, int ms)
{
    gen.ticks += ms == 50;
}

void add(long long ms, const std::string& codes)
{
    for (unsigned char c : codes) {
        vt_add_key(vt_key{ms, c});
        if (gen.keep_keys)
            gen.keys.push_back(vt_key{ms, c});
    }
}

std::string page_name(int k)
{
    std::string name = "p";
    name += std::to_string(k);
    name += ".scr";
    return name;
}

const char* const arrows[] = {"\xe0H", "\xe0P", "\xe0K", "\xe0M", "H", "P", "K", "M"};

// One editing session from the main menu back to it: the help page now and
// then, a page by name, moves, copies, pastes, glyphs and attributes typed
// (some out of range), the help page, and Esc, which saves.
std::string session()
{
    std::string keys = "e";
    if (pick(4) == 0)
        keys += "hxy";
    keys += "1";
    keys += page_name(pick(5));
    keys += "\r";
    for (int n = 20 + pick(200); n > 0; n--) {
        int what = pick(10);
        if (what == 0) {
            keys += "c";
        } else if (what == 1) {
            keys += "v";
        } else if (what == 2 || what == 3) {
            keys += what == 2 ? "s" : "a";
            keys += std::to_string(pick(300));
            keys += "\r";
        } else if (what == 4) {
            keys += pick(10) == 0 ? "h  " : "";
        } else {
            keys += arrows[pick(4)];
        }
    }
    keys += "\x1b";
    return keys;
}

void next_keys(bool waiting)
{
    long long now = vt_clock();
    if (!waiting) {  // in a game: a move now, a pause, or now and then Escape
        int what = pick(1000);
        if (what < 2)
            add(now, "\x1b");
        else if (what < 700)
            add(now, arrows[pick(8)]);
        else
            add(now + 50 * pick(20), arrows[pick(8)]);  // an arrow is harmless in the menu
        return;
    }
    if (ticks_so_far() >= gen.ticks_wanted) {
        add(now, "\x1b");
    } else if (gen.games > 0 && pick(3) == 0) {
        gen.sessions++;
        add(now, session());
    } else {
        gen.games++;
        add(now, "1");
    }
}

struct tend {
    std::string reason;
    long long clock;
    std::string screen;
    std::vector<int> sleeps;
    std::vector<std::string> pages;
};

tend end_of(const std::string& reason)
{
    tend e{reason, vt_clock(), screen_text() + screen_attrs(), vt_sleeps(), {}};
    for (int k = 0; k < 5; k++)
        e.pages.push_back(slurp(page_name(k)));
    return e;
}

void clear_pages()
{
    for (int k = 0; k < 5; k++)
        fs::remove(page_name(k));
}

using SoakTest = TempDirTest;

TEST_F(SoakTest, HundredsOfGamesWithTheEditorBetweenThemAndTheSameRunReplayed)
{
    fs::copy_file(fs::path(DWELLER_SOURCE_DIR) / "1.scr", "1.scr");
    gen = {0x5eed, 0, 0, 200000, true, {}, 0};
    vt_on_keys_out(next_keys);
    vt_on_sleep(count_tick);
    std::string reason = run_program({}, no_end);
    vt_on_sleep(nullptr);
    vt_on_keys_out(nullptr);
    tend first = end_of(reason);

    // What the run went through.
    EXPECT_EQ(first.reason, "exit 0");
    EXPECT_GE(ticks_so_far(), gen.ticks_wanted);
    int lost = static_cast<int>(std::count(first.sleeps.begin(), first.sleeps.end(), 2000)) / 2;
    EXPECT_GE(gen.games, 200);
    EXPECT_GE(lost, 50) << "games lost to the creatures";
    EXPECT_GE(gen.games - lost, 50) << "games left with Escape";
    EXPECT_GE(gen.sessions, 50);
    int saved = 0;
    for (const std::string& text : first.pages) {
        if (text.empty())
            continue;
        saved++;
        // Each saved file is a page file exactly as the writer makes it.
        tpage page;
        spit("check.scr", text);
        LoadFileToPage("check.scr", page);
        ASSERT_TRUE(SavePageToFile("check.scr", page));
        EXPECT_EQ(slurp("check.scr"), text);
    }
    EXPECT_EQ(saved, 5);
    fs::remove("check.scr");
    std::printf("soak: %d ticks, %d games (%d lost), %d editing sessions, %zu keys, %lld virtual ms\n",
                ticks_so_far(), gen.games, lost, gen.sessions, gen.keys.size(), first.clock);

    // The same keys from the start, as dweller-replay would take them.
    clear_pages();
    tend again = end_of(run_program(gen.keys, no_end));
    EXPECT_EQ(again.reason, first.reason);
    EXPECT_EQ(again.clock, first.clock);
    EXPECT_TRUE(again.sleeps == first.sleeps);
    EXPECT_TRUE(again.screen == first.screen);
    EXPECT_TRUE(again.pages == first.pages);
}

// The peak memory of the process after a generated run of n ticks, in KB:
// the run as dweller-replay makes it, with no record of its keys or sleeps.
long peak_after(int ticks)
{
    gen = {0x5eed, 0, 0, ticks, false, {}, 0};
    vt_on_keys_out(next_keys);
    vt_on_sleep(count_tick);
    run_start({}, no_end);
    vt_keep_saves(true);
    std::string reason = run_end_text(run_to_end(main_menu));
    vt_on_sleep(nullptr);
    vt_on_keys_out(nullptr);
    vt_keep_saves(false);
    EXPECT_EQ(reason, "exit 0");
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A run forty times as long (some eleven virtual hours, thousands of games
// and editing sessions) takes no more memory than a short one: nothing a run
// keeps grows with it. Both run in a child process of their own, so that
// what other tests left in this one does not count.
TEST_F(SoakTest, ALongRunNeedsNoMoreMemoryThanAShortOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the peak says nothing of the program's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the peak says nothing of the program's";
#endif
#endif
    fs::copy_file(fs::path(DWELLER_SOURCE_DIR) / "1.scr", "1.scr");
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long peaks[2] = {peak_after(20000), peak_after(800000)};
        _exit(write(pipe_fds[1], peaks, sizeof peaks) == sizeof peaks ? 0 : 1);
    }
    close(pipe_fds[1]);
    long peaks[2] = {0, 0};
    ssize_t got = read(pipe_fds[0], peaks, sizeof peaks);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof peaks));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::printf("peak memory: %ld KB after 20,000 ticks, %ld KB after 800,000 more\n", peaks[0], peaks[1]);
    EXPECT_LT(peaks[1] - peaks[0], 1024) << "KB more";
}

}  // namespace

// The watcher (dweller --watch) on a console of the test's own: a clock that
// runs with real time plus the waits it skips, and the watcher's keys at
// given times. Every seek lands on the screen a replay shows at that moment;
// seeks held down are one, and q leaves at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dump.h"
#include "input.h"
#include "keyqueue.h"
#include "menu.h"
#include "overlay.h"
#include "runner.h"
#include "screen.h"
#include "tempdir.h"
#include "watch.h"

namespace {

// One thing typed to the watcher at a time of the console's clock: a key's
// codes, or a seek of the console's own seek bar.
struct taction {
    long long at;
    std::vector<int> codes;
    long long seek;    // -1 for a key
    void (*then)();    // done at the time instead, if given
};

struct tpresented {
    long long at;
    std::string screen;
};

struct {
    std::chrono::steady_clock::time_point start;
    long long skipped;  // ms the waits skipped
    std::deque<taction> actions;
    std::vector<tpresented> presented;
    std::string title;
    std::vector<std::pair<long long, std::string>> titles;
} console;

long long clock_ms()
{
    auto real = std::chrono::steady_clock::now() - console.start;
    return console.skipped + std::chrono::duration_cast<std::chrono::milliseconds>(real).count();
}

bool decode()
{
    if (console.actions.empty() || console.actions.front().at > clock_ms())
        return false;
    taction a = console.actions.front();
    console.actions.pop_front();
    if (a.then) {
        a.then();
        return true;
    }
    if (a.seek >= 0)
        key_push_seek(a.seek);
    else
        key_push(a.codes.data(), static_cast<int>(a.codes.size()));
    return true;
}

bool key_there(bool)
{
    return queue_there(decode);
}

// A wait ends at once where a real one would have waited: at the next thing
// typed, or after ms.
long long wait(int ms)
{
    long long until = ms < 0 ? 1ll << 50 : clock_ms() + ms;
    if (!console.actions.empty() && console.actions.front().at < until)
        until = console.actions.front().at;
    if (until > clock_ms())
        console.skipped += until - clock_ms();
    return 0;
}

void present()
{
    console.presented.push_back({clock_ms(), screen_text() + screen_attrs()});
}

void watching(const char* title, const char*, long long, long long, double, bool, bool)
{
    console.title = title;
    console.titles.push_back({clock_ms(), title});
}

int open()
{
    screen_reset();
    return 0;
}

void close() {}

const tbackend test_console = {
    open, close, present, key_there, queue_take, wait, nullptr, clock_ms,
    nullptr, nullptr, nullptr, watching, nullptr,
};

std::vector<int> codes(std::initializer_list<int> c)
{
    return std::vector<int>(c);
}

// A recording of minutes of play, made as the run goes: games left with
// Escape or lost, and editing between them; the keys, in a script's text.
struct {
    std::mt19937 rng;
    long long length;
    std::vector<vt_key> keys;
} made;

void add(long long ms, int code)
{
    vt_add_key({ms, code});
    made.keys.push_back({ms, code});
}

void make_keys(bool waiting)
{
    const long long now = vt_clock();
    if (!waiting) {  // in a game
        if (made.rng() % 400 == 0) {
            add(now, 27);
        } else {
            static const int arrows[] = {72, 75, 77, 80};
            const long long at = now + 50 * static_cast<long long>(made.rng() % 8);
            add(at, 224);
            add(at, arrows[made.rng() % 4]);
        }
        return;
    }
    if (now >= made.length) {
        add(now + 500, 27);
    } else if (made.rng() % 3 == 0) {
        long long t = now + 400;
        for (int c : {int('e'), int('1'), int('a'), int('.'), int('s'), int('c'), int('r'), 13})
            add(t += 60, c);
        for (int i = 0; i < 8; i++) {
            add(t += 90, 224);
            add(t, 77);
            add(t += 40, 'v');
        }
        add(t += 300, 27);
    } else {
        add(now + 600, '1');
    }
}

std::string recording(int minutes)
{
    made.rng.seed(7);
    made.length = minutes * 60000LL;
    made.keys.clear();
    run_start({}, 1ll << 50);
    vt_keep_saves(true);
    vt_on_keys_out(make_keys);
    run_to_end(main_menu);
    vt_on_keys_out(nullptr);
    std::string text = "# dweller 1.0.0, recorded 2027-01-05 00:00:00 UTC\n";
    for (const vt_key& k : made.keys)
        text += std::to_string(k.ms) + " " + std::to_string(k.code) + "\n";
    return text + "# end\n";
}

// The screen that a replay of the script shows at virtual time ms: the last
// frame presented at or before it, as dweller-replay --until gives it for
// that frame's time.
std::string replayed_at(const std::vector<vt_key>& keys, long long ms)
{
    static long long last, limit;
    last = 0;
    limit = ms;
    run_start(keys, 1ll << 50);
    vt_keep_saves(true);
    vt_on_present([](long long clock) {
        if (clock <= limit)
            last = clock;
    });
    run_to_end(main_menu);
    vt_on_present(nullptr);
    if (ms >= vt_clock())
        return screen_text() + screen_attrs();  // past its end: the screen it ends with
    run_start(keys, last);
    vt_keep_saves(true);
    run_to_end(main_menu);
    return screen_text() + screen_attrs();
}

std::vector<vt_key> keys_of(const std::string& text)
{
    std::vector<vt_key> keys;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        size_t gap = line.find(' ');
        keys.push_back({std::stoll(line.substr(0, gap)), std::stoi(line.substr(gap + 1))});
    }
    return keys;
}

struct WatchTest : TempDirTest {
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::copy_file(std::filesystem::path(DWELLER_SOURCE_DIR) / "1.scr", "1.scr");
        console.start = std::chrono::steady_clock::now();
        console.skipped = 0;
        console.actions.clear();
        console.presented.clear();
        queue_clear();
    }
    void TearDown() override
    {
        input_use(&virtual_backend, &disk_files);
        TempDirTest::TearDown();
    }

    // Watches path with the actions typed; the watcher's result.
    int watch(const std::string& path)
    {
        input_use(&test_console, &disk_files);
        std::string said;
        EXPECT_EQ(watch_open(path.c_str(), false, &said), result_ok) << said;
        return watch_play(1);
    }
};

TEST_F(WatchTest, EverySeekLandsOnTheScreenOfTheReplayAtItsTime)
{
    const std::string text = recording(40);
    std::ofstream("play.keys") << text;
    const std::vector<vt_key> keys = keys_of(text);
    const long long length = keys.back().ms + 5000;
    // Paused at once; then seeks to random times, each looked at a while
    // after it was asked for, forward and back, some of them in a row.
    std::mt19937_64 rng(12345);
    std::vector<long long> targets;
    // Far apart: paused, the waits between them cost nothing, and a seek
    // slowed by a busy machine still lands before the next one.
    const long long apart = 5000;
    console.actions.push_back({10, codes({' '}), -1, nullptr});
    for (int i = 0; i < 40; i++) {
        targets.push_back(static_cast<long long>(rng() % static_cast<unsigned long long>(length)));
        console.actions.push_back({apart + apart * i, {}, targets.back(), nullptr});
    }
    console.actions.push_back({apart + apart * 40, codes({'q'}), -1, nullptr});
    EXPECT_EQ(watch("play.keys"), 0);
    for (size_t i = 0; i < targets.size(); i++) {
        // What was on the screen just before the next action: the landing.
        const long long next = apart + apart * static_cast<long long>(i + 1);
        std::string shown;
        for (const tpresented& p : console.presented)
            if (p.at < next)
                shown = p.screen;
        ASSERT_EQ(shown, replayed_at(keys, targets[i])) << "seek " << i << " to " << targets[i] << " ms, title " << console.title;
    }
}

// End, Home and the arrows held down: the seeks asked for before the run
// gets to them are one (the last wins), and q behind them leaves at once.
TEST_F(WatchTest, SeeksHeldDownAreOneAndQLeavesAtOnce)
{
    std::ofstream("play.keys") << recording(240);
    for (int i = 0; i < 600; i++)
        console.actions.push_back({1000, i % 2 ? codes({224, 79}) : codes({224, 75}), -1, nullptr});
    console.actions.push_back({1000, codes({'q'}), -1, nullptr});
    EXPECT_EQ(watch("play.keys"), 0);
    EXPECT_TRUE(console.actions.empty());
    // The frames shown once the keys came: no landing of each seek in turn.
    // (The keys come late enough that a slow start, as under a sanitizer on
    // a busy machine, has shown its first frame before them.)
    int after = 0;
    for (const tpresented& p : console.presented)
        after += p.at >= 1000;
    EXPECT_LE(after, 2);
}

// A recording that grows while it is watched: End lands at its new end and
// the length shown grows with it; one cut short is said so, and its old
// length is no longer claimed.
TEST_F(WatchTest, ARecordingAppendedToOrCutWhileWatchedIsTakenAsItIsNow)
{
    const std::string whole = recording(20);
    const size_t half = whole.find('\n', whole.size() / 2) + 1;
    std::ofstream("play.keys") << whole.substr(0, half);
    static std::string rest;
    rest = whole.substr(half);
    console.actions.push_back({200, codes({224, 79}), -1, nullptr});  // End: the first half's end
    console.actions.push_back({1500, {}, -1, [] { std::ofstream("play.keys", std::ios::app) << rest; }});
    console.actions.push_back({3500, codes({224, 79}), -1, nullptr});  // End again: the whole one's
    console.actions.push_back({5000, {}, -1, [] { std::filesystem::resize_file("play.keys", 200); }});
    console.actions.push_back({7500, codes({'q'}), -1, nullptr});
    EXPECT_EQ(watch("play.keys"), 0);
    auto title_at = [](long long at) {
        std::string t;
        for (auto& [when, title] : console.titles)
            if (when < at)
                t = title;
        return t;
    };
    const std::string first = title_at(1500), second = title_at(5000), cut = title_at(7500);
    EXPECT_NE(first.find("end"), std::string::npos) << first;
    EXPECT_NE(second.find("end"), std::string::npos) << second;
    // "dweller --watch m:ss / m:ss ...": the second end is later than the first.
    auto length = [](const std::string& title) {
        const size_t slash = title.find(" / ");
        const size_t colon = title.find(':', slash);
        return std::stoi(title.substr(slash + 3, colon - slash - 3)) * 60 + std::stoi(title.substr(colon + 1, 2));
    };
    EXPECT_GT(length(second), length(first)) << first << " then " << second;
    EXPECT_NE(cut.find("cut short"), std::string::npos) << cut;
}

}  // namespace

// The recorder's clock: a run with real timing (codes arriving at any moment,
// computing time, suspended time) is recorded, and its script is played on
// the virtual backend with the same calls; every poll must give the answer the
// recorded run saw, every read the same code, and the clocks must agree.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"
#include "record.h"
#include "tempdir.h"
#include "virtual.h"

namespace {

// What the program does, as the game loop, the menus and the editor do it.
enum step_kind { poll_then_read, wait_for_key, sleep_ms };

struct step {
    step_kind kind;
    int ms;  // sleep_ms only
};

// What the program saw at one step: -1 for a poll that said no.
struct seen {
    int code;
    long long clock;
    bool operator==(const seen&) const = default;
};

struct arrival {
    double real_ms;
    int code;
};

// A machine with a real clock that the recorder does not see: codes arrive at
// their real times, sleeps take a little longer than asked, computing and
// suspension take time between the steps.
struct real_run {
    std::vector<step> steps;
    std::vector<arrival> arrivals;  // by real time
    std::vector<double> busy_ms;    // before each step: computing or suspended
};

std::vector<vt_key> parse(const std::string& script)
{
    std::vector<vt_key> keys;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        long long ms;
        int code;
        EXPECT_EQ(std::sscanf(line.c_str(), "%lld %d", &ms, &code), 2) << line;
        if (!keys.empty()) {
            EXPECT_GE(ms, keys.back().ms) << line;
        }
        keys.push_back(vt_key{ms, code});
    }
    return keys;
}

// Plays the run through the recorder; what the program saw, and the script.
std::vector<seen> record(const real_run& run, std::string* script)
{
    std::FILE* file = std::tmpfile();
    record_start(file, "test");
    double now = 0;
    size_t next = 0;
    std::deque<int> queue;
    auto arrive = [&] {
        while (next < run.arrivals.size() && run.arrivals[next].real_ms <= now)
            queue.push_back(run.arrivals[next++].code);
    };
    std::vector<seen> out;
    for (size_t i = 0; i < run.steps.size(); i++) {
        now += run.busy_ms[i];
        arrive();
        const step& s = run.steps[i];
        if (s.kind == sleep_ms) {
            now += s.ms * 1.1;
            record_slept(s.ms);
            arrive();
            out.push_back({0, record_clock()});
            continue;
        }
        if (s.kind == poll_then_read && !record_poll(!queue.empty())) {
            out.push_back({-1, record_clock()});
            continue;
        }
        if (queue.empty()) {
            if (next == run.arrivals.size())
                break;
            double waited = run.arrivals[next].real_ms - now;
            record_waited(static_cast<long long>(waited * 1e6));
            now = run.arrivals[next].real_ms;
            arrive();
        }
        int code = queue.front();
        queue.pop_front();
        record_taken(code);
        out.push_back({code, record_clock()});
    }
    std::fflush(file);
    std::rewind(file);
    script->clear();
    char buf[256];
    while (std::fgets(buf, sizeof buf, file))
        *script += buf;
    record_stop();
    return out;
}

// The same steps on the virtual backend, from the script.
std::vector<seen> replay(const real_run& run, const std::string& script, size_t count)
{
    vt_start(parse(script));
    std::vector<seen> out;
    for (size_t i = 0; i < count; i++) {
        const step& s = run.steps[i];
        if (s.kind == sleep_ms) {
            sys_sleep(s.ms);
            out.push_back({0, vt_clock()});
        } else if (s.kind == poll_then_read && !key_waiting()) {
            out.push_back({-1, vt_clock()});
        } else {
            int code = key_read();
            out.push_back({code, vt_clock()});
        }
    }
    return out;
}

void expect_replays(const real_run& run, const char* what)
{
    std::string script;
    std::vector<seen> recorded = record(run, &script);
    std::vector<seen> replayed = replay(run, script, recorded.size());
    ASSERT_EQ(recorded.size(), replayed.size()) << what;
    for (size_t i = 0; i < recorded.size(); i++) {
        ASSERT_EQ(recorded[i].code, replayed[i].code) << what << ", step " << i << "\n" << script;
        ASSERT_EQ(recorded[i].clock, replayed[i].clock) << what << ", step " << i << "\n" << script;
    }
}

// Ticks of the game loop: a poll, computing, a sleep of 50 ms.
void add_ticks(real_run& run, int n, double busy)
{
    for (int i = 0; i < n; i++) {
        run.steps.push_back({poll_then_read, 0});
        run.busy_ms.push_back(0);
        run.steps.push_back({sleep_ms, 50});
        run.busy_ms.push_back(busy);
    }
}

void add_waits(real_run& run, int n, double busy)
{
    for (int i = 0; i < n; i++) {
        run.steps.push_back({wait_for_key, 0});
        run.busy_ms.push_back(busy);
    }
}

TEST(Record, ScriptStartsWithItsHeaderComment)
{
    std::string script;
    real_run run;
    add_ticks(run, 1, 0);
    record(run, &script);
    EXPECT_EQ(script, "# test\n");
}

// A code typed during a sleep is taken at the next tick, stamped with the
// clock right after that sleep; the two codes of an arrow go to two ticks.
TEST(Record, GameLoopCodesAreStampedAtTheTickThatTakesThem)
{
    real_run run;
    run.steps.push_back({sleep_ms, 1000});
    run.busy_ms.push_back(0);
    add_ticks(run, 5, 3);
    run.arrivals = {{1200, 224}, {1200, 77}, {1290, 27}};
    std::string script;
    std::vector<seen> seen_run = record(run, &script);
    EXPECT_EQ(script, "# test\n1100 224\n1150 77\n1200 27\n");
    expect_replays(run, "arrow and escape");
    EXPECT_EQ(seen_run[1].code, -1);
}

// The menu's wait: the real wait counts, time spent before it (computing, a
// suspension, a too-small terminal) does not.
TEST(Record, WaitsCountOnlyTheirRealWaiting)
{
    real_run run;
    add_waits(run, 1, 0);
    add_waits(run, 1, 5000);  // suspended for 5 s before the second wait
    run.arrivals = {{250.7, 49}, {5250.7 + 300, 27}};
    std::string script;
    record(run, &script);
    EXPECT_EQ(script, "# test\n250 49\n550 27\n");
    expect_replays(run, "menu");
}

// After a poll that found nothing, a code that turns up before the clock moves
// is not seen by a second poll at the same clock, and a wait that finds it at
// once stamps it just after the poll.
TEST(Record, NoPollAnswerDependsOnRealTimeBetweenSleeps)
{
    real_run run;
    run.steps = {{poll_then_read, 0}, {poll_then_read, 0}, {wait_for_key, 0}, {poll_then_read, 0}};
    run.busy_ms = {0, 1, 0, 0};
    run.arrivals = {{0.5, 80}};
    std::string script;
    std::vector<seen> s = record(run, &script);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].code, -1);
    EXPECT_EQ(s[1].code, -1);
    EXPECT_EQ(s[2].code, 80);
    EXPECT_EQ(script, "# test\n1 80\n");
    expect_replays(run, "two polls at one clock");
}

// Random runs of polls, waits and sleeps of all sizes in any order,
// codes arriving at random real times in bursts, heavy computing and
// suspensions between the steps.
TEST(Record, RandomRunsReplayExactly)
{
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 300; trial++) {
        real_run run;
        int n = std::uniform_int_distribution<int>(1, 200)(rng);
        for (int i = 0; i < n; i++) {
            int what = std::uniform_int_distribution<int>(0, 9)(rng);
            double busy = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                              ? std::uniform_real_distribution<double>(0, 400)(rng)
                              : 0;
            if (what < 4) {
                run.steps.push_back({poll_then_read, 0});
            } else if (what < 6) {
                run.steps.push_back({wait_for_key, 0});
            } else {
                static const int lengths[] = {1, 50, 50, 2000};
                run.steps.push_back({sleep_ms, lengths[std::uniform_int_distribution<int>(0, 3)(rng)]});
            }
            run.busy_ms.push_back(busy);
        }
        double t = 0;
        int codes = std::uniform_int_distribution<int>(0, 60)(rng);
        for (int i = 0; i < codes; i++) {
            if (std::uniform_int_distribution<int>(0, 2)(rng) != 0)
                t += std::uniform_real_distribution<double>(0, 300)(rng);
            run.arrivals.push_back({t, std::uniform_int_distribution<int>(0, 255)(rng)});
        }
        expect_replays(run, ("trial " + std::to_string(trial)).c_str());
        if (HasFatalFailure())
            return;
    }
}

struct RecordFile : TempDirTest {};

TEST_F(RecordFile, RecordsIntoANewFileOnly)
{
    spit("old.keys", "kept\n");
    EXPECT_EQ(key_record("old.keys", "dweller x"), result_exists);
    EXPECT_EQ(slurp("old.keys"), "kept\n");
    std::filesystem::create_symlink("nowhere", "link.keys");
    EXPECT_EQ(key_record("link.keys", "dweller x"), result_exists);
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
    int error = key_record("no/such/dir.keys", "dweller x");
    EXPECT_GT(error, 0);
    EXPECT_STREQ(result_text(error), "No such file or directory");

    ASSERT_EQ(key_record("new.keys", "dweller 1.2"), 0);
    record_poll(true);
    record_taken(49);
    std::string text = slurp("new.keys");  // flushed at once
    record_stop();
    EXPECT_TRUE(text.starts_with("# dweller 1.2, recorded 20")) << text;
    EXPECT_TRUE(text.ends_with(" UTC\n0 49\n")) << text;
}

// A recording ends with its end line, which tells a whole one from one cut
// short; a recording whose file was deleted meanwhile says so.
TEST_F(RecordFile, EndsWithItsEndLineOrSaysItWasDeleted)
{
    ASSERT_EQ(key_record("whole.keys", "dweller 1.2"), 0);
    record_taken(49);
    record_stop();
    EXPECT_EQ(key_record_error(), 0);
    EXPECT_TRUE(slurp("whole.keys").ends_with("\n0 49\n# end\n")) << slurp("whole.keys");

    ASSERT_EQ(key_record("gone.keys", "dweller 1.2"), 0);
    record_taken(49);
    std::filesystem::remove("gone.keys");
    record_stop();
    EXPECT_EQ(key_record_error(), result_deleted);
}

// A program started afresh in the same process records afresh: the file
// holds the new run alone, from a new header and a clock from zero, and the
// run before it was whole when it ended.
TEST_F(RecordFile, RecordsAgainForAFreshStart)
{
    ASSERT_EQ(key_record("run.keys", "dweller 1.2"), 0);
    record_slept(500);
    record_taken(49);
    EXPECT_TRUE(slurp("run.keys").ends_with(" UTC\n500 49\n")) << slurp("run.keys");
    ASSERT_EQ(record_again(), 0);
    std::string fresh = slurp("run.keys");
    EXPECT_TRUE(fresh.starts_with("# dweller 1.2, recorded 20") && fresh.ends_with(" UTC\n")) << fresh;
    record_slept(100);
    record_taken(101);
    record_stop();
    EXPECT_EQ(key_record_error(), 0);
    std::string text = slurp("run.keys");
    EXPECT_EQ(text.substr(text.find('\n') + 1), "100 101\n# end\n");
}

// After the first write that fails nothing more is written, so that when
// space comes back the file holds no gap and no line made of two: it is the
// run's first lines, without the end line.
TEST(Record, NothingIsWrittenAfterTheFirstFailure)
{
    static struct {
        bool full;
        std::string written;
    } disk;
    disk = {};
    cookie_io_functions_t io = {};
    io.write = [](void*, const char* buf, size_t n) -> ssize_t {
        if (disk.full) {
            errno = ENOSPC;
            return -1;
        }
        disk.written.append(buf, n);
        return static_cast<ssize_t>(n);
    };
    std::FILE* file = fopencookie(nullptr, "w", io);
    ASSERT_NE(file, nullptr);
    record_start(file, "test");
    record_poll(true);
    record_taken(49);
    disk.full = true;
    record_poll(true);
    record_taken(77);
    disk.full = false;
    record_poll(true);
    record_taken(27);
    record_stop();
    EXPECT_EQ(key_record_error(), ENOSPC);
    EXPECT_EQ(disk.written, "# test\n0 49\n");
}

// A recording that cannot be written (a full disk) is reported, not lost in
// silence.
TEST(Record, AFailedWriteIsKept)
{
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    record_start(full, "test");
    EXPECT_EQ(key_record_error(), ENOSPC);
    record_poll(true);
    record_taken(49);
    EXPECT_EQ(key_record_error(), ENOSPC);
    record_stop();
}

}  // namespace

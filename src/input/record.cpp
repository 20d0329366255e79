// The recorder: each key code taken, stamped with the clock of dweller-replay.
//
// The replay keeps a virtual clock: each sleep adds its length, and a wait
// for a key jumps to the time of the next code in the script. Its poll
// (key_waiting) says yes exactly when the next code's time is at or before
// the clock. For the replay to see what the player saw, every stamp must make
// those answers come out the same, whatever the real timing was:
//
//   clock  the sum of the sleeps so far, plus the real time the program spent
//          blocked in waits for a key (only the wait itself: not computing,
//          not a too-small terminal, not a suspended process).
//   poll   yes at clock C: the waiting code is stamped C when it is taken
//          (the game loop's case: a code that arrived during a sleep is
//          stamped right after that sleep, at the tick that takes it).
//   poll   no at clock C: the next code is stamped C + 1 at the earliest, so
//          the replay's poll at C says no as well. Until a sleep moves the
//          clock on, later polls say no too, even when a code has arrived
//          meanwhile: the replay cannot tell two polls at one clock apart.
//   take   with no yes before it: stamped with the clock after the real wait
//          (truncated to whole milliseconds), or the earliest time above; the
//          clock moves to the stamp, as the replay's jump does.
//
// Stamps never decrease, so the script is always well formed. The shared key
// queue reports the polls and takes; the backends report their sleeps (by the
// length asked for, however long they really took) and how long they blocked
// waiting for input, and nothing else: a suspension or a terminal too small
// is waited out elsewhere.
#include "record.h"

#include <cerrno>
#include <ctime>
#include <string>

#include "backend.h"
#include "disk.h"
#include "result.h"

static struct {
    std::FILE* file;
    long long clock;          // ms
    long long waited_ns;      // real wait since the last code was taken
    long long earliest;       // the next code's stamp is at least this
    long long seen_at;        // the clock at which a poll first saw the next code, or -1
    bool said_no;             // a poll at this clock found nothing
    int error;                // of the first write that failed, or 0
} recorder = {nullptr, 0, 0, 0, -1, false, 0};

// What key_record was given, for record_again.
static std::string recorded_path, recorded_what;

// Writes one line of n bytes at once; after the first failure nothing more
// is written, so that a recording is always the lines of the run from its
// start, and the failure is kept for the program to report.
static void write_line(const char* line, int n)
{
    if (!recorder.file || recorder.error)
        return;
    errno = 0;
    if (std::fwrite(line, 1, static_cast<size_t>(n), recorder.file) != static_cast<size_t>(n) || std::ferror(recorder.file))
        recorder.error = errno ? errno : EIO;
}

void record_start(std::FILE* file, const char* header)
{
    record_stop();
    recorder = {file, 0, 0, 0, -1, false, 0};
    // Unbuffered: nothing waits in a buffer to be written after a failure.
    std::setvbuf(file, nullptr, _IONBF, 0);
    char line[600];
    int n = std::snprintf(line, sizeof line, "# %s\n", header);
    write_line(line, n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1);
}

void record_stop()
{
    if (!recorder.file)
        return;
    char line[sizeof record_end_line + 1];
    int n = std::snprintf(line, sizeof line, "%s\n", record_end_line);
    write_line(line, n);
    if (!recorder.error && file_deleted(recorder.file))
        recorder.error = result_deleted;
    std::fclose(recorder.file);
    recorder.file = nullptr;
}

void record_slept(int ms)
{
    if (ms <= 0)
        return;
    recorder.clock += ms;
    recorder.said_no = false;
}

void record_waited(long long ns)
{
    if (ns > 0)
        recorder.waited_ns += ns;
}

bool record_poll(bool found)
{
    if (!recorder.file)
        return found;
    if (found && !recorder.said_no) {
        if (recorder.seen_at < 0)
            recorder.seen_at = recorder.clock;
        return true;
    }
    if (recorder.seen_at < 0) {
        recorder.said_no = true;
        if (recorder.earliest < recorder.clock + 1)
            recorder.earliest = recorder.clock + 1;
    }
    return false;
}

void record_taken(int code)
{
    long long stamp = recorder.seen_at;
    if (stamp < 0) {
        stamp = recorder.clock + recorder.waited_ns / 1000000;
        if (stamp < recorder.earliest)
            stamp = recorder.earliest;
        recorder.clock = stamp;
        recorder.said_no = false;
    }
    recorder.earliest = stamp;
    recorder.seen_at = -1;
    recorder.waited_ns = 0;
    char line[48];
    write_line(line, std::snprintf(line, sizeof line, "%lld %d\n", stamp, code));
}

int key_record_error()
{
    return recorder.error;
}

long long record_clock()
{
    return recorder.clock;
}

int key_record(const char* path, const char* what)
{
    std::FILE* file = nullptr;
    if (int failed = file_create_new(path, &file))
        return failed;
    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    char header[512];
    std::snprintf(header, sizeof header, "%s, recorded %s", what, date);
    record_start(file, header);
    if (int failed = recorder.error) {
        // Nothing was recorded (a full disk): no empty file is left.
        std::fclose(recorder.file);
        recorder.file = nullptr;
        file_remove(path);
        return failed;
    }
    recorded_path = path;
    recorded_what = what;
    backend_on_quit = record_stop;  // a quit signal ends it with every code taken: whole
    return 0;
}

int record_again()
{
    if (recorded_path.empty())
        return 0;
    std::string path = recorded_path;
    std::string what = recorded_what;
    record_stop();
    file_remove(path.c_str());
    int error = key_record(path.c_str(), what.c_str());
    return error == result_exists ? EEXIST : error;
}

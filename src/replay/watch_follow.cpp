// Following a recording that another program is still writing: how far it
// is known (its newest key, and the real time since the file was written
// with it), and what has become of its file (grown, cut short, replaced).
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "watching.h"

namespace watcher {

// The virtual time up to which a followed recording is known: its newest
// key, and the real time since it was read, less the lag; no end otherwise.
long long edge()
{
    if (!watch.follow || watch.reader.whole)
        return no_end;
    return watch.edge_stamp + (now() - watch.edge_seen) - follow_lag;
}


// The time of the newest key in what a followed recording holds, from its
// last lines; -1 if they hold none.
static long long newest_stamp()
{
    const long at = std::ftell(watch.file);
    std::fseek(watch.file, 0, SEEK_END);
    const long end = std::ftell(watch.file);
    const long from = end > 4096 ? end - 4096 : 0;
    std::fseek(watch.file, from, SEEK_SET);
    std::string tail(static_cast<size_t>(end - from), '\0');
    tail.resize(std::fread(tail.data(), 1, tail.size(), watch.file));
    std::fseek(watch.file, at, SEEK_SET);
    long long newest = -1;
    size_t line = 0;
    for (size_t lf; (lf = tail.find('\n', line)) != std::string::npos; line = lf + 1) {
        long long ms = 0;
        size_t i = line;
        while (i < lf && tail[i] >= '0' && tail[i] <= '9')
            ms = ms * 10 + (tail[i++] - '0');
        if (i > line && i < lf && (tail[i] == ' ' || tail[i] == '\t'))
            newest = ms;
    }
    return newest;
}

// The newest key of a followed recording was written when the file last
// was: the edge is anchored there, in the console's clock.
void anchor_edge()
{
    const long long newest = newest_stamp();
    std::error_code failed;
    const auto written = std::filesystem::last_write_time(watch.path, failed);
    if (newest < watch.edge_stamp || failed)
        return;
    const auto age = std::filesystem::file_time_type::clock::now() - written;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(age).count();
    watch.edge_stamp = newest;
    watch.edge_seen = now() - (ms > 0 ? ms : 0);
}

// Looks at the recording's file now and then: one replaced or cut short
// while it is watched is said plainly, and what is shown keeps to what was
// read of it; one that grew is longer than was known. True when it grew.
bool look_at_file()
{
    if (now() - watch.looked < (watch.follow ? follow_look_ms : 1000))
        return false;
    watch.looked = now();
    struct stat named, open;
    if (stat(watch.path, &named) != 0 || fstat(fileno(watch.file), &open) != 0 || named.st_ino != open.st_ino ||
        named.st_dev != open.st_dev) {
        if (watch.says.empty() || watch.follow)
            watch.says = "the recording was replaced: what was read of it is shown";
        watch.follow = false;
        return false;
    }
    const uintmax_t size = static_cast<uintmax_t>(open.st_size);
    if (size == watch.size)
        return false;
    const bool grew = size > watch.size;
    watch.size = size;
    if (grew && watch.follow)
        anchor_edge();
    // What is known of its length no longer holds.
    watch.total_known = false;
    watch.frontier_done = false;
    if (!grew) {
        watch.says = "the recording was cut short: what is left of it is shown";
        watch.follow = false;
        while (!watch.marks.empty() && static_cast<uintmax_t>(watch.marks.back().offset) > size)
            watch.marks.pop_back();
        watch.frontier_made = false;
    } else if (watch.frontier_made && watch.frontier.clock >= watch.total) {
        watch.frontier_made = false;  // it ended at the old end: it goes on from the last copy
    }
    return grew;
}

}  // namespace watcher

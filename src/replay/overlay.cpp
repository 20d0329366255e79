// The files of a scripted run (the tests', dweller-replay's, a watched
// recording's). Reads come from the disk; while a run
// keeps its saves (vt_keep_saves), a save goes to an overlay in memory
// instead, and later looks and loads of that name in the same run see it. So
// a replay shows the screens of the run it replays, and a recording from
// someone else cannot overwrite the files of the folder it is replayed in.
// Nor does a replay settle what a save cut off left (sys_recover_file): it
// shows what the choice made in it would give.
#include <map>
#include <string>
#include <vector>

#include "disk.h"
#include "overlay.h"
#include "platform.h"

namespace {

// Handles of files open in the overlay start here; the disk's are small.
constexpr int overlay_base = 1 << 29;

struct reader {
    std::string data;
    size_t pos;
    bool open;
};

struct {
    bool keep;
    toverlay_files saved;
    std::vector<reader> readers;
} files;

const std::string* saved(const char* path)
{
    auto it = files.saved.find(path);
    return it == files.saved.end() ? nullptr : it->second.get();
}

void keep(const char* path, std::string bytes)
{
    files.saved[path] = std::make_shared<const std::string>(std::move(bytes));
}

reader* overlay_reader(int file)
{
    size_t i = static_cast<size_t>(file - overlay_base);
    if (file < overlay_base || i >= files.readers.size() || !files.readers[i].open)
        return nullptr;
    return &files.readers[i];
}

}  // namespace

void vt_keep_saves(bool keep)
{
    files.keep = keep;
}

void vt_files_reset()
{
    files.saved.clear();
    files.readers.clear();
}

const std::string* vt_saved(const char* path)
{
    return saved(path);
}

const toverlay_files& overlay_saved()
{
    return files.saved;
}

void overlay_restore(const toverlay_files& saved)
{
    files.saved = saved;
    files.readers.clear();
}

static int overlay_kind(const char* path)
{
    return saved(path) ? sys_file_regular : disk_file_kind(path);
}

static int overlay_open(const char* path)
{
    const std::string* data = saved(path);
    if (!data)
        return disk_open_file(path);
    // A closed reader's place is taken again: a long run opens files
    // without end, and keeps only those open.
    size_t i = 0;
    while (i < files.readers.size() && files.readers[i].open)
        i++;
    if (i == files.readers.size())
        files.readers.push_back(reader{});
    files.readers[i] = reader{*data, 0, true};
    return overlay_base + static_cast<int>(i);
}

static int overlay_read(int file, char* bytes, int cap)
{
    if (file < overlay_base)
        return disk_read_file(file, bytes, cap);
    reader* r = overlay_reader(file);
    if (!r || cap < 0)
        return -1;
    size_t n = r->data.size() - r->pos;
    if (n > static_cast<size_t>(cap))
        n = static_cast<size_t>(cap);
    r->data.copy(bytes, n, r->pos);
    r->pos += n;
    return static_cast<int>(n);
}

static void overlay_close(int file)
{
    if (file < overlay_base) {
        disk_close_file(file);
        return;
    }
    if (reader* r = overlay_reader(file)) {
        r->open = false;
        r->data.clear();
    }
}

// While saves are kept, the disk is never written: the page that the
// recovery of a torn file would put in place is kept in the overlay.
static int overlay_recover(const char* path, int choice)
{
    if (!files.keep)
        return disk_recover_file(path, choice);
    if (saved(path))
        return sys_recover_none;
    std::string page;
    int found = disk_recover_look(path, choice, &page);
    if (found == sys_recover_restored || found == sys_recover_completed)
        keep(path, page);
    return found;
}

// A kept save fails as the disk's would have failed at once (a folder, a
// device, no such folder), so the screens stay those of the run; otherwise it
// succeeds, in memory.
static int overlay_replace(const char* path, const char* data, int n)
{
    if (!files.keep)
        return disk_replace_file(path, data, n);
    if (!saved(path))
        if (int refused = disk_replace_refusal(path))
            return refused;
    keep(path, std::string(data, static_cast<size_t>(n < 0 ? 0 : n)));
    return 0;
}

const tfiles overlay_files = {
    overlay_kind, overlay_open, overlay_read, overlay_close, overlay_replace, overlay_recover,
};

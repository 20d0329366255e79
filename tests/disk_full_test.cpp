// The editor's save on a full file system. As root the test mounts a small
// tmpfs of its own (in a private mount namespace) over its directory and
// fills it, so the save meets the real ENOSPC; otherwise the file writer's
// step-failure hook makes the save's first write fail with ENOSPC. The test
// prints which.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cells.h"
#include "editor.h"
#include "files_test_hook.h"
#include "pagefile.h"
#include "record.h"
#include "tempdir.h"
#include "runner.h"
#include "vscreen.h"

namespace {

namespace fs = std::filesystem;

// What the key hook does and finds, between the keys of the one run.
struct {
    bool real_disk;
    int message_key;  // the key after the failed save
    int free_key;     // the Esc after space was freed
    std::string message;
    std::string file_at_message;
    int pasted_sym, pasted_attr;
} run;

std::string bottom_rows()
{
    return bottom_words(2);
}

void on_key(int index)
{
    if (index == run.message_key) {
        run.message = bottom_rows();
        run.file_at_message = slurp("pic.scr");
    }
    if (index == run.free_key) {
        run.pasted_sym = glyph_at(0, 0);
        run.pasted_attr = attr_at(0, 0);
        if (run.real_disk)
            fs::remove("filler");
        files_fail_at = 0;
    }
}

// Mounts a tmpfs of 64 KB over the working directory; "" when it did, else
// the step that was not allowed and the system's reason.
std::string mount_small_disk(const fs::path& dir)
{
    auto refused = [](const char* step) { return std::string(step) + ": " + std::strerror(errno); };
    if (geteuid() != 0)
        return "not root, so no tmpfs of its own can be mounted";
    if (unshare(CLONE_NEWNS) != 0)
        return refused("no mount namespace of its own (unshare -m)");
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return refused("its mounts cannot be made private");
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        return refused("no tmpfs can be mounted");
    fs::current_path(dir);  // onto the new file system
    return "";
}

// Writes a file until the file system is full.
void fill_disk()
{
    std::FILE* f = std::fopen("filler", "wb");
    ASSERT_NE(f, nullptr);
    static const char block[512] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
    }
    std::fclose(f);
}

struct DiskFullTest : TempDirTest {
    bool mounted = false;

    void TearDown() override
    {
        vt_on_key(nullptr);
        files_fail_at = 0;
        if (mounted) {
            fs::current_path(old_cwd);
            umount2(dir.c_str(), MNT_DETACH);
        }
        TempDirTest::TearDown();
    }
};

TEST_F(DiskFullTest, SaveFailsKeepsTheOldFileAndThePageThenSavesOnceThereIsSpace)
{
    tpage old_page;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            old_page[y][x] = tsym{static_cast<uint8_t>(x + y), 16 * (y % 8) + x % 16};

    const std::string why_not = mount_small_disk(dir);
    mounted = why_not.empty();
    run = {};
    run.real_disk = mounted;
    std::printf("disk full: %s\n", mounted ? "a full tmpfs of 64 KB" : ("the step-failure hook (" + why_not + ")").c_str());
    ASSERT_TRUE(SavePageToFile("pic.scr", old_page));
    const std::string old_text = slurp("pic.scr");
    if (mounted) {
        fill_disk();
    } else {
        files_fail_at = 2;  // the first write of the temporary file
        files_fail_errno = ENOSPC;
    }

    // Open, paste the cursor cell at (0, 0), step right, Esc: the save
    // fails. A key goes back to editing; Esc saves, with space again.
    std::vector<vt_key> keys = keys_typed({}, "1pic.scr\rv\xe0M\x1b");
    run.message_key = static_cast<int>(keys.size());
    keys = keys_typed(keys, "x");
    run.free_key = static_cast<int>(keys.size());
    keys = keys_typed(keys, "\x1b");
    run_start(keys);
    vt_on_key(on_key);
    int result = pages();
    vt_on_key(nullptr);

    EXPECT_EQ(result, 0);
    const std::string text =
        "Cannot save pic.scr: No space left on device. Esc - leave without saving, any other key - back to editing";
    EXPECT_EQ(run.message.substr(0, text.size()), text);
    EXPECT_EQ(run.file_at_message, old_text) << "the old file, byte for byte, after the failed save";
    EXPECT_EQ(run.pasted_sym, 42) << "the page kept for more editing";
    EXPECT_EQ(run.pasted_attr, 52);

    tpage saved;
    LoadFileToPage("pic.scr", saved);
    old_page[0][0] = tsym{42, 52};
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            ASSERT_EQ(saved[y][x], old_page[y][x]) << "cell " << x << "," << y;
    EXPECT_EQ(names(), (std::set<std::string>{"pic.scr"})) << "no temporary file left";
}

// --record on a full disk is refused at once, before anything else happens,
// and leaves no empty file behind (a tmpfs of its own: as root only).
TEST_F(DiskFullTest, RecordingOnAFullDiskIsRefusedAtOnceAndLeavesNoFile)
{
    const std::string why_not = mount_small_disk(dir);
    mounted = why_not.empty();
    if (!mounted)
        GTEST_SKIP() << "a full disk needs a tmpfs of its own: " << why_not;
    fill_disk();
    EXPECT_EQ(key_record("run.keys", "dweller 1.0"), ENOSPC);
    EXPECT_FALSE(fs::exists("run.keys"));
}

}  // namespace

// The asciicast writer: its JSON strings, what its encoder weighs bytes at,
// and the file a cast is written to as it is made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "cast.h"
#include "disk.h"
#include "files_test_hook.h"
#include "platform.h"
#include "sgr_cursor.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(Cast, JsonStringsEscapeWhatJsonMustAndMendWhatIsNotUtf8)
{
    struct {
        std::string bytes;
        const char* json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quoted\" \\ back", "\"a \\\"quoted\\\" \\\\ back\""},
        {"\033[1;1H\r\n\b\t\x7f", "\"\\u001b[1;1H\\r\\n\\b\\t\\u007f\""},
        {"\u2591\u00e9", "\"\u2591\u00e9\""},             // UTF-8 stays as it is
        {"\xff\xc3(\xe2\x82", "\"\\ufffd\\ufffd(\\ufffd\\ufffd\""},  // not UTF-8
        {"\xc0\xaf\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},  // overlong, surrogate
    };
    for (const auto& c : cases) {
        std::string out;
        json_string(out, c.bytes);
        EXPECT_EQ(out, c.json) << c.json;
    }
    // Longer than the writer's pieces, escapes at their seams.
    std::string many, want = "\"";
    for (int i = 0; i < 3000; i++) {
        many += i % 7 ? "\u2592" : "\033";
        want += i % 7 ? "\u2592" : "\\u001b";
    }
    std::string out;
    json_string(out, many);
    EXPECT_EQ(out, want + "\"");
}

// The encoder weighs a cast's bytes at what they take in its JSON strings:
// every byte it can write, and a frame of every glyph in many colours with
// the cursor moves between its changes.
TEST(Cast, BytesWeighWhatTheyTakeInAJsonString)
{
    sgr_mode mode{true, true};
    mode.cast = true;
    const sgr_state s = sgr_start(mode);
    auto json_length = [](const std::string& bytes) {
        std::string out;
        json_string(out, bytes);
        return static_cast<int>(out.size()) - 2;
    };
    for (int b = 0; b < 0x80; b++) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(sgr_cost(s, one), json_length(one)) << b;
    }
    tsym before[screenh][screenw], after[screenh][screenw];
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            int i = y * screenw + x;
            before[y][x] = tsym{' ', 7};
            after[y][x] = (x * 7 + y * 3) % 5 < 2 ? tsym{static_cast<uint8_t>(i % 256), static_cast<uint16_t>(i / 7 % 256)}
                                                  : before[y][x];
        }
    sgr_state t = s;
    std::string frame;
    sgr_changes(frame, t, nullptr, before);
    sgr_changes(frame, t, before, after);
    EXPECT_EQ(sgr_cost(s, frame), json_length(frame));
}

// --- the file a cast is written to ------------------------------------------------

struct CastFileTest : TempDirTest {
    void TearDown() override
    {
        files_fail_at = 0;
        TempDirTest::TearDown();
    }
};

// Writes pieces to path through a stream; 0 or the first error.
int stream_to(const char* path, const std::string pieces[], int n)
{
    disk_stream* s = nullptr;
    if (int error = disk_stream_open(path, &s))
        return error;
    for (int i = 0; i < n; i++)
        if (int e = disk_stream_write(s, pieces[i].data(), pieces[i].size())) {
            disk_stream_abandon(s);
            return e;
        }
    return disk_stream_finish(s);
}

// Through a link, over a file of mode 0640: the old file stays whole until
// the end, with nothing beside it, then the link names the new one, of the
// old mode.
TEST_F(CastFileTest, ReplacesTheFileALinkNamesOnlyOnceWholeAndKeepsItsMode)
{
    spit("real.cast", "old");
    ASSERT_EQ(chmod("real.cast", 0640), 0);
    fs::create_symlink("real.cast", "link.cast");
    disk_stream* s = nullptr;
    int error = disk_stream_open("link.cast", &s);
    ASSERT_NE(s, nullptr) << error;
    std::string whole;
    for (int i = 0; i < 5; i++) {
        std::string piece(3000 + i, static_cast<char>('a' + i));
        whole += piece;
        ASSERT_EQ(disk_stream_write(s, piece.data(), piece.size()), 0);
        EXPECT_EQ(slurp("real.cast"), "old");
    }
    EXPECT_EQ(names(), (std::set<std::string>{"real.cast", "link.cast"}));
    ASSERT_EQ(disk_stream_finish(s), 0);
    EXPECT_EQ(slurp("real.cast"), whole);
    EXPECT_TRUE(fs::is_symlink("link.cast"));
    struct stat st;
    ASSERT_EQ(stat("real.cast", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), (std::set<std::string>{"real.cast", "link.cast"}));
}

// Every step made to fail in turn (creating the new file, each write of a
// chunk, its mode, the sync, closing, the rename): each time the old file
// is as it was and nothing else is left; then the whole new one is there.
TEST_F(CastFileTest, FailureAtAnyStepLeavesTheOldFileAndNothingElse)
{
    const std::string pieces[] = {std::string(files_stream_chunk + 1000, 'x'), std::string(100, 'y'),
                                  std::string(2 * files_stream_chunk + 1, 'z')};
    int step = 1;
    for (;; step++) {
        spit("run.cast", "old");
        files_fail_at = step;
        files_fail_errno = ENOSPC;
        int error = stream_to("run.cast", pieces, 3);
        if (error == 0)
            break;
        EXPECT_EQ(error, ENOSPC) << "step " << step;
        EXPECT_EQ(slurp("run.cast"), "old") << "step " << step;
        EXPECT_EQ(names(), std::set<std::string>{"run.cast"}) << "step " << step;
        ASSERT_LT(step, 100);
    }
    EXPECT_EQ(step - 1, 1 + (2 + 1 + 3) + 4);
    EXPECT_EQ(slurp("run.cast"), pieces[0] + pieces[1] + pieces[2]);
    EXPECT_EQ(names(), std::set<std::string>{"run.cast"});
}

// A run abandoned, or killed, midway: the old file as it was, and no new one
// where there was none.
TEST_F(CastFileTest, AnAbandonedOrKilledRunLeavesNothing)
{
    spit("old.cast", "old");
    disk_stream* s = nullptr;
    ASSERT_EQ(disk_stream_open("old.cast", &s), 0);
    ASSERT_EQ(disk_stream_write(s, "new", 3), 0);
    disk_stream_abandon(s);
    EXPECT_EQ(slurp("old.cast"), "old");

    for (const char* name : {"old.cast", "new.cast"}) {
        pid_t child = fork();
        if (child == 0) {
            disk_stream* c = nullptr;
            if (disk_stream_open(name, &c) == 0)
                disk_stream_write(c, "half", 4);
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_EQ(slurp("old.cast"), "old");
    EXPECT_EQ(names(), std::set<std::string>{"old.cast"});
}

// A device gets the bytes as they come, and nothing is made beside it; what
// can never be written is refused at once.
TEST_F(CastFileTest, DevicesAreWrittenAsTheyAreAndWhatCannotBeIsRefused)
{
    const std::string piece = "bytes";
    EXPECT_EQ(stream_to("/dev/null", &piece, 1), 0);
    // A pipe's reader gets every piece, and the pipe stays a pipe.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    pid_t reader = fork();
    if (reader == 0) {
        std::string got = slurp("pipe");
        _exit(got == "bytes and more" ? 0 : 1);
    }
    const std::string pieces[] = {"bytes", " and ", "more"};
    EXPECT_EQ(stream_to("pipe", pieces, 3), 0);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st;
    ASSERT_EQ(lstat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(unlink("pipe"), 0);

    fs::create_directory("folder");
    disk_stream* s = nullptr;
    EXPECT_EQ(disk_stream_open("folder", &s), EISDIR);
    EXPECT_EQ(disk_stream_open("no/such/folder.cast", &s), ENOENT);
    EXPECT_EQ(disk_stream_open("", &s), ENOENT);
    EXPECT_EQ(s, nullptr);
    spit("read-only.cast", "old");
    ASSERT_EQ(chmod("read-only.cast", 0444), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    EXPECT_TRUE(as_ordinary_user([] {
        disk_stream* s = nullptr;
        return disk_stream_open("read-only.cast", &s) == EACCES && !s;
    }));
    EXPECT_EQ(slurp("read-only.cast"), "old");
    EXPECT_EQ(names(), (std::set<std::string>{"folder", "read-only.cast"}));
}

// A file with another hard link: the name given gets the new cast, and the
// other name keeps the old one whole.
TEST_F(CastFileTest, AFileWithOtherLinksIsReplacedUnderTheNameGiven)
{
    spit("a.cast", "old");
    fs::create_hard_link("a.cast", "b.cast");
    const std::string piece = "new";
    ASSERT_EQ(stream_to("a.cast", &piece, 1), 0);
    EXPECT_EQ(slurp("a.cast"), "new");
    EXPECT_EQ(slurp("b.cast"), "old");
}

}  // namespace

// Page files: the exact text the writer produces, the reader's rules on
// hand-made files, the safe replacement of an old file, and the reader's
// fixed memory on a huge file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cells.h"
#include "files_test_hook.h"
#include "tempdir.h"
#include "pagefile.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

// The text of a page file: one line per row, numbers joined by tabs.
std::string page_text(const tpage& page, const char* newline = "\n")
{
    std::string s;
    for (int y = 0; y < screenh; y++) {
        for (int x = 0; x < screenw; x++) {
            s += std::to_string(page[y][x].sym) + "\t" + std::to_string(page[y][x].attr);
            if (x < screenw - 1)
                s += "\t";
        }
        if (y < screenh - 1)
            s += newline;
    }
    return s;
}

void fill(tpage& page, tsym cell)
{
    for (auto& r : page)
        for (auto& c : r)
            c = cell;
}

// A page with every attribute from -1 to 255 somewhere, a different glyph
// in neighbouring cells, and column 79 holding values of its own.
void varied_page(tpage& page)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            page[y][x] = tsym{static_cast<uint8_t>(x * 7 + y * 3), (y * screenw + x) % 257 - 1};
    for (int y = 0; y < screenh; y++)
        page[y][79] = tsym{static_cast<uint8_t>(255 - y), 200 + y};
    page[3][79].attr = -1;
    page[4][79].attr = 0;
    page[5][79].attr = INT_MIN;
}

// A fresh working directory per test, and no injected fault left behind.
struct PageFileTest : TempDirTest {
    void TearDown() override
    {
        files_fail_at = 0;
        TempDirTest::TearDown();
    }
};

struct tcell_at {
    int row, col, sym, attr;
};

struct tread_case {
    const char* what;
    std::string text;
    std::vector<tcell_at> changed;  // every other cell must read 49 and 7
};

std::string lines_of_k(int count)
{
    std::string s;
    for (int k = 0; k < count; k++)
        s += std::to_string(k) + "\t" + std::to_string(k + 1) + "\n";
    return s;
}

std::vector<tcell_at> first_cells_of_k()
{
    std::vector<tcell_at> v;
    for (int k = 0; k < screenh; k++)
        v.push_back({k, 0, k, k + 1});
    return v;
}

std::string repeated(const std::string& token, int count)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += (i ? "\t" : "") + token;
    return s;
}

std::vector<tcell_at> whole_row(int row, int sym, int attr)
{
    std::vector<tcell_at> v;
    for (int x = 0; x < screenw; x++)
        v.push_back({row, x, sym, attr});
    return v;
}

const tread_case read_cases[] = {
    {"empty file", "", {}},
    {"short line", "5\t6\t7", {{0, 0, 5, 6}, {0, 1, 7, 7}}},
    {"empty line is one empty token", "\n8", {{0, 0, 0, 7}, {1, 0, 8, 7}}},
    {"empty line at the end", "1\t2\n\n", {{0, 0, 1, 2}, {1, 0, 0, 7}}},
    {"two tabs make an empty token", "1\t\t3", {{0, 0, 1, 0}, {0, 1, 3, 7}}},
    {"tab at the end makes an empty token", "1\t2\t", {{0, 0, 1, 2}, {0, 1, 0, 7}}},
    {"-1 as glyph and attribute", "-1\t-1", {{0, 0, 255, -1}}},
    {"255 stored, 300 skipped", "255\t300\t300\t255", {{0, 0, 255, 7}, {0, 1, 49, 255}}},
    {"256 skipped, negatives keep the low 8 bits", "256\t256\t-256\t-255\t-255\t3",
     {{0, 1, 0, -255}, {0, 2, 1, 3}}},
    {"12abc and abc", "12abc\tabc", {{0, 0, 12, 0}}},
    {"blanks and signs", "+7\t +8\t- 3\t\v9\t-\t+", {{0, 0, 7, 8}, {0, 1, 0, 9}, {0, 2, 0, 0}}},
    {"final line break adds no line", "5\t6\n", {{0, 0, 5, 6}}},
    {"no final line break", "5\t6\n7", {{0, 0, 5, 6}, {1, 0, 7, 7}}},
    {"tokens alternate from each line's start", "1\t2\t3\n4\t5", {{0, 0, 1, 2}, {0, 1, 3, 7}, {1, 0, 4, 5}}},
    {"30 lines: the first 25 count", lines_of_k(30), first_cells_of_k()},
    {"CR LF: the CR only ends the number", "1\t2\r\n3\t\r\n\r\n5\r", {{0, 0, 1, 2}, {1, 0, 3, 0}, {2, 0, 0, 7}, {3, 0, 5, 7}}},
    {"tokens after the 160th ignored", repeated("9", 170) + "\n" + repeated("8", 161),
     [] {
         auto v = whole_row(0, 9, 9);
         auto w = whole_row(1, 8, 8);
         v.insert(v.end(), w.begin(), w.end());
         return v;
     }()},
    {"huge positive numbers saturate and are skipped",
     "99999999999999999999\t99999999999999999999\t2147483648\t2147483647\t4294967297\t4294967296", {}},
    {"huge negative numbers saturate to INT_MIN", "-99999999999999999999\t-4294967041\t-2147483648\t-2147483649",
     {{0, 0, 0, INT_MIN}, {0, 1, 0, INT_MIN}}},
    {"INT_MIN plus one", "-2147483647\t-2147483647", {{0, 0, 1, -2147483647}}},
};

TEST_F(PageFileTest, ReaderRules)
{
    for (const tread_case& c : read_cases) {
        spit("case.scr", c.text);
        tpage page;
        fill(page, tsym{0xAA, 12345});
        EXPECT_TRUE(LoadFileToPage("case.scr", page)) << c.what;
        tpage want;
        fill(want, tsym{49, 7});
        for (const tcell_at& at : c.changed)
            want[at.row][at.col] = tsym{static_cast<uint8_t>(at.sym), at.attr};
        int wrong = 0;
        for (int y = 0; y < screenh; y++)
            for (int x = 0; x < screenw; x++)
                if (page[y][x] != want[y][x] && wrong++ < 3) {
                    EXPECT_EQ(page[y][x], want[y][x]) << c.what << ": cell (" << x << ", " << y << ")";
                }
    }
}

// The reader on bytes in memory gives the same page as on a file.
TEST_F(PageFileTest, ReadingBytesInMemoryGivesTheSamePage)
{
    for (const tread_case& c : read_cases) {
        spit("case.scr", c.text);
        tsym from_file[screenh][screenw];
        bool file_kept = false;
        LoadFileToPage("case.scr", from_file, &file_kept);
        tsym from_memory[screenh][screenw];
        fill(from_memory, tsym{0xAA, 12345});
        bool kept = PageKeepsAll(c.text.data(), c.text.size(), from_memory);
        EXPECT_EQ(kept, file_kept) << c.what;
        for (int y = 0; y < screenh; y++)
            for (int x = 0; x < screenw; x++)
                ASSERT_TRUE(from_file[y][x].sym == from_memory[y][x].sym &&
                            from_file[y][x].attr == from_memory[y][x].attr)
                    << c.what << ": cell " << x << "," << y;
    }
}

// Whether the page keeps all a file holds, so that saving over it loses
// nothing.
TEST_F(PageFileTest, WhatThePageKeeps)
{
    tsym page[screenh][screenw];
    varied_page(page);
    std::string whole = page_text(page);
    std::string row = repeated("1\t2", screenw);
    struct {
        const char* what;
        std::string text;
        bool kept;
    } cases[] = {
        {"a saved page", whole, true},
        {"CR LF line breaks", page_text(page, "\r\n"), true},
        {"a final line break", whole + "\n", true},
        {"a final CR LF", page_text(page, "\r\n") + "\r\n", true},
        {"an empty file", "", true},
        {"a short file of short lines", "1\t2\n3", true},
        {"signs and leading zeros", "+1\t-2\t007\t-0\t-2147483648\t000000000000255", true},
        {"empty tokens and lines", "1\t\t2\n\n\t", true},
        {"the longest line", row, true},
        {"25 lines", repeated(row, 1) + std::string(24, '\n'), true},
        {"text", "milk\neggs", false},
        {"12abc", "12abc", false},
        {"a sign alone", "-", false},
        {"a blank before a number", "1\t 2", false},
        {"a CR before a tab", "1\r\t2", false},
        {"a CR inside a number", "1\r2", false},
        {"a lone CR line break", "1\r2\r3", false},
        {"glyph 300", "300\t7", false},
        {"attribute 256", "1\t256", false},
        {"beyond the int range", "1\t-2147483649", false},
        {"glyph 300 before a CR LF", "300\r\n", false},
        {"attribute 256 before a CR LF", "1\t256\r\n2", false},
        {"beyond the int range before a CR LF", "1\t-21474836485\r", false},
        {"26 lines", std::string(25, '\n') + "1", false},
        {"an empty 26th line", std::string(25, '\n') + "\n", false},
        {"161 numbers in a line", row + "\t1", false},
        {"a tab after the 160th number", row + "\t", false},
        {"a NUL byte", std::string("1\t\0", 3), false},
        {"a NUL token", std::string("\0", 1), false},
        {"a Ctrl-Z at the end", whole + "\x1a", false},
        {"an Escape", "1\t\x1b[2J", false},
        {"bytes beyond ASCII", "1\t2\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageKeepsAll(c.text.data(), c.text.size(), page), c.kept) << c.what;
        spit("case.scr", c.text);
        bool kept = !c.kept;
        LoadFileToPage("case.scr", page, &kept);
        EXPECT_EQ(kept, c.kept) << c.what << " (file)";
    }
    // A file that cannot be read is not known to be a page file.
    bool kept = true;
    LoadFileToPage("missing.scr", page, &kept);
    EXPECT_FALSE(kept);
}

// How many of the page's cells a file gives a number to (the others keep
// glyph 49 and attribute 7), as dweller-page tells of a short page file.
TEST_F(PageFileTest, TheCellsAFileHolds)
{
    tsym page[screenh][screenw];
    varied_page(page);
    std::string row = repeated("1\t2", screenw);
    struct {
        const char* what;
        std::string text;
        int held;
    } cases[] = {
        {"a saved page", page_text(page), 2000},
        {"CR LF line breaks", page_text(page, "\r\n"), 2000},
        {"an empty file", "", 0},
        {"one glyph", "1", 1},
        {"a glyph and its attribute", "1\t2", 1},
        {"a glyph of the next cell", "1\t2\t3", 2},
        {"an empty line sets glyph 0", "\n", 1},
        {"empty tokens set 0", "1\t\t2", 2},
        {"a short file of short lines", "1\t2\n3", 2},
        {"half a row", repeated("1\t2", 40), 40},
        {"a skipped glyph, its attribute read", "300\t7", 1},
        {"a cell both of whose numbers are skipped", "300\t300\t5", 1},
        {"numbers past the 160th", row + "\t1\t2", 80},
        {"lines past the 25th", repeated(row, 1) + std::string(30, '\n'), 80 + 24},
        {"text", "milk\neggs", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageCellsHeld(c.text.data(), c.text.size()), c.held) << c.what;
}

TEST_F(PageFileTest, MissingFileAndDirectoryGiveTheDefaultPage)
{
    fs::create_directory("sub");
    for (const char* name : {"missing.scr", "sub", "nodir/x.scr"}) {
        tpage page;
        fill(page, tsym{0, 0});
        EXPECT_TRUE(LoadFileToPage(name, page)) << name;
        for (int y = 0; y < screenh; y++)
            for (int x = 0; x < screenw; x++)
                ASSERT_EQ(page[y][x], (tsym{49, 7})) << name << " " << x << "," << y;
    }
}

TEST_F(PageFileTest, WriterFormatIsExact)
{
    tpage page;
    fill(page, tsym{49, 7});
    page[0][0] = tsym{200, -1};
    page[24][79] = tsym{0, INT_MIN};
    ASSERT_TRUE(SavePageToFile("page.scr", page));
    std::string text = slurp("page.scr");

    std::string line = repeated("49\t7", screenw);
    std::string first = "200\t-1" + line.substr(4);
    std::string last = line.substr(0, line.size() - 4) + "0\t-2147483648";
    std::string want = first + "\n";
    for (int y = 1; y < screenh - 1; y++)
        want += line + "\n";
    want += last;
    EXPECT_EQ(text, want);
}

TEST_F(PageFileTest, RoundTripKeepsEveryCell)
{
    tpage page;
    varied_page(page);
    ASSERT_TRUE(SavePageToFile("round.scr", page));
    tpage back;
    LoadFileToPage("round.scr", back);
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            ASSERT_EQ(back[y][x], page[y][x]) << x << "," << y;
    EXPECT_EQ(slurp("round.scr"), page_text(page));
}

// Whatever the line breaks, and whether the last line has one, a file
// reads as the same page.
TEST_F(PageFileTest, LineBreakStylesReadTheSame)
{
    tpage page;
    varied_page(page);
    for (const char* newline : {"\n", "\r\n"})
        for (bool final_break : {false, true}) {
            spit("lines.scr", page_text(page, newline) + (final_break ? newline : ""));
            tpage back;
            LoadFileToPage("lines.scr", back);
            for (int y = 0; y < screenh; y++)
                for (int x = 0; x < screenw; x++)
                    ASSERT_EQ(back[y][x], page[y][x])
                        << (newline[0] == '\r' ? "CR LF" : "LF") << " final " << final_break << " cell " << x << ","
                        << y;
        }
}

TEST_F(PageFileTest, SaveThatCannotWriteFailsWithTheReason)
{
    fs::create_directory("sub");
    struct {
        const char* name;
        int error;
    } cases[] = {{"sub", EISDIR}, {"nodir/x.scr", ENOENT}, {"", ENOENT}};
    tpage page;
    fill(page, tsym{1, 2});
    for (auto c : cases) {
        int error = 0;
        EXPECT_FALSE(SavePageToFile(c.name, page, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(SavePageToFile(c.name, page)) << c.name;
    }
    EXPECT_STREQ(result_text(EISDIR), "Is a directory");
    EXPECT_EQ(names(), std::set<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty("sub"));
}

// Every step of a save is made to fail in turn: each time the old file stays
// byte for byte with its mode, and no temporary file is left.
TEST_F(PageFileTest, FailureAtAnyStepLeavesTheOldFile)
{
    const std::string old = "old contents\n";
    spit("pic.scr", old);
    ASSERT_EQ(chmod("pic.scr", 0640), 0);
    tpage page;
    varied_page(page);
    int step = 1;
    for (;; step++) {
        files_fail_at = step;
        files_fail_errno = ENOSPC;
        int error = 0;
        if (SavePageToFile("pic.scr", page, &error))
            break;
        EXPECT_EQ(error, ENOSPC) << "step " << step;
        EXPECT_EQ(slurp("pic.scr"), old) << "step " << step;
        EXPECT_EQ(names(), std::set<std::string>{"pic.scr"}) << "step " << step;
        ASSERT_LT(step, 100);
    }
    // Create, each write of a chunk, mode, sync, close and rename.
    int text_size = static_cast<int>(page_text(page).size());
    EXPECT_EQ(step - 1, 1 + (text_size + files_chunk - 1) / files_chunk + 4);
    EXPECT_EQ(slurp("pic.scr"), page_text(page));
    EXPECT_EQ(fs::status("pic.scr").permissions(), fs::perms(0640));
    EXPECT_EQ(names(), std::set<std::string>{"pic.scr"});
}

TEST_F(PageFileTest, ModesOfNewAndExistingFiles)
{
    mode_t old_mask = umask(022);
    tpage page;
    fill(page, tsym{0, 0});
    ASSERT_TRUE(SavePageToFile("new.scr", page));
    EXPECT_EQ(fs::status("new.scr").permissions(), fs::perms(0644));
    spit("kept.scr", "x");
    chmod("kept.scr", 0604);
    ASSERT_TRUE(SavePageToFile("kept.scr", page));
    EXPECT_EQ(fs::status("kept.scr").permissions(), fs::perms(0604));
    umask(old_mask);
}

TEST_F(PageFileTest, OwnerIsKeptWherePermitted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a privileged process can keep another owner";
    spit("theirs.scr", "x");
    ASSERT_EQ(chown("theirs.scr", 1234, 5678), 0);
    tpage page;
    fill(page, tsym{0, 0});
    ASSERT_TRUE(SavePageToFile("theirs.scr", page));
    struct stat st;
    ASSERT_EQ(stat("theirs.scr", &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

TEST_F(PageFileTest, SaveThroughALinkReplacesWhatItNames)
{
    fs::create_directory("pages");
    spit("pages/real.scr", "x");
    fs::create_symlink("pages/real.scr", "link.scr");
    tpage page;
    fill(page, tsym{3, 4});
    ASSERT_TRUE(SavePageToFile("link.scr", page));
    EXPECT_TRUE(fs::is_symlink("link.scr"));
    EXPECT_EQ(slurp("pages/real.scr"), page_text(page));

    // A link to a file not made yet: the save makes that file.
    fs::create_symlink("pages/new.scr", "ahead.scr");
    ASSERT_TRUE(SavePageToFile("ahead.scr", page));
    EXPECT_TRUE(fs::is_symlink("ahead.scr"));
    EXPECT_EQ(slurp("pages/new.scr"), page_text(page));
}

// A file the user may not write is refused and stays as it was, though its
// directory would let a new file be put in its place.
TEST_F(PageFileTest, SaveRefusesAFileTheUserMayNotWrite)
{
    spit("locked.scr", "old");
    ASSERT_EQ(chmod("locked.scr", 0444), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    auto try_save = [] {
        tpage page;
        fill(page, tsym{1, 2});
        int error = 0;
        bool saved = SavePageToFile("locked.scr", page, &error);
        return !saved && error == EACCES;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(try_save());
    } else {
        // Root may write anything: try it as an ordinary user.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(setuid(65534) == 0 && try_save() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(slurp("locked.scr"), "old");
    EXPECT_EQ(names(), (std::set<std::string>{"locked.scr"}));
}

long peak_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// 200 MB without a line break: a first token of 32 MB of digits, then
// tokens of 9, millions more than a line takes.
TEST_F(PageFileTest, HugeFileReadsInFixedMemory)
{
    {
        std::FILE* f = std::fopen("huge.scr", "wb");
        ASSERT_NE(f, nullptr);
        std::string digits(1 << 20, '7');
        std::string tokens;
        while (tokens.size() < (1 << 20))
            tokens += "\t9";
        for (int mb = 0; mb < 200; mb++) {
            const std::string& chunk = mb < 32 ? digits : tokens;
            ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), f), chunk.size());
        }
        std::fclose(f);
    }
    // Forget the peak so far where the system allows it.
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = peak_kb();
    tpage page;
    LoadFileToPage("huge.scr", page);
    long after = peak_kb();
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 16 * 1024) << "peak grew by " << after - before << " kB";
    EXPECT_EQ(page[0][0], (tsym{49, 9}));  // the huge glyph is skipped
    for (int x = 1; x < screenw; x++)
        ASSERT_EQ(page[0][x], (tsym{9, 9})) << x;
    EXPECT_EQ(page[1][0], (tsym{49, 7}));
}

// The bytes this process has read so far, or -1.
long long bytes_read()
{
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

// A file known not to be a page file is read no further than its first
// 64 MiB, as if it ended there: a sparse gigabyte (NUL bytes, which no page
// file holds) with a line at 100 MiB costs 64 MiB and not the line. A smaller
// one is read whole, as every file was.
TEST_F(PageFileTest, FileThatIsNotAPageFileIsReadNoFurtherThan64MiB)
{
    const long long mib = 1 << 20;
    struct {
        const char* what;
        long long size;
        long long line_at;  // where "\n7\t7" stands, the file's second line
        bool line_read;
        bool read_whole;
    } cases[] = {
        {"a sparse gigabyte", 1024 * mib, 100 * mib, false, false},
        {"a sparse gigabyte, the line within 64 MiB", 1024 * mib, 60 * mib, true, false},
        {"2 MiB", 2 * mib, 1536 * 1024, true, true},
    };
    for (const auto& c : cases) {
        {
            std::FILE* f = std::fopen("sparse", "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fseek(f, static_cast<long>(c.line_at), SEEK_SET), 0);
            std::fputs("\n7\t7", f);
            std::fclose(f);
            fs::resize_file("sparse", static_cast<uintmax_t>(c.size));
        }
        long long before = bytes_read();
        tpage page;
        bool kept = true;
        LoadFileToPage("sparse", page, &kept);
        long long read = bytes_read() - before;
        ASSERT_GE(before, 0);
        EXPECT_FALSE(kept) << c.what;
        EXPECT_EQ(page[0][0], (tsym{0, 7})) << c.what;  // the bytes before the line: one token of NULs
        EXPECT_EQ(page[1][0], c.line_read ? (tsym{7, 7}) : (tsym{49, 7})) << c.what;
        if (c.read_whole)
            EXPECT_GE(read, c.size) << c.what;
        else
            EXPECT_TRUE(read >= 64 * mib && read <= 64 * mib + 16384) << c.what << ": read " << read << " bytes";
    }
}

}  // namespace

// The platform's file calls: what a name stands for, names beyond ASCII, and
// saves that must rewrite a file in place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <set>
#include <string>

#include "files_test_hook.h"
#include "pagefile.h"
#include "platform.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

struct FilesTest : TempDirTest {
    void TearDown() override
    {
        files_fail_at = 0;
        std::setlocale(LC_ALL, "C");
        TempDirTest::TearDown();
    }
};

// The page text that SavePageToFile writes for a page of one cell.
std::string saved_text(tsym cell)
{
    tsym page[screenh][screenw];
    for (auto& r : page)
        for (auto& c : r)
            c = cell;
    EXPECT_TRUE(SavePageToFile("reference.scr", page));
    std::string text = slurp("reference.scr");
    fs::remove("reference.scr");
    return text;
}

int save_cell(const char* name, tsym cell)
{
    tsym page[screenh][screenw];
    for (auto& r : page)
        for (auto& c : r)
            c = cell;
    int error = 0;
    return SavePageToFile(name, page, &error) ? 0 : error;
}

TEST_F(FilesTest, KindsOfNames)
{
    spit("page.scr", "1\t2");
    fs::create_directory("sub");
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    fs::create_symlink("nowhere.scr", "dangling");
    fs::create_symlink("page.scr", "link.scr");
    spit("secret.scr", "1");
    ASSERT_EQ(chmod("secret.scr", 0), 0);
    struct {
        const char* name;
        int kind;
    } cases[] = {
        {"page.scr", sys_file_regular},
        {"link.scr", sys_file_regular},
        {"missing.scr", sys_file_missing},
        {"nodir/x.scr", sys_file_missing},
        {"page.scr/x", sys_file_missing},
        {"dangling", sys_file_missing},
        {"sub", sys_file_directory},
        {"fifo", sys_file_special},  // a FIFO with no writer: must not block
        {"/dev/zero", sys_file_special},
        {"/dev/null", sys_file_special},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys_file_kind(c.name), c.kind) << c.name;
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_TRUE(as_ordinary_user([] { return sys_file_kind("secret.scr") == sys_file_unreadable; }));

    // Nothing but a regular file opens for reading.
    for (const char* name : {"sub", "fifo", "/dev/zero", "missing.scr"})
        EXPECT_LT(sys_open_file(name), 0) << name;
    int file = sys_open_file("page.scr");
    ASSERT_GE(file, 0);
    char bytes[8];
    EXPECT_EQ(sys_read_file(file, bytes, sizeof bytes), 3);
    EXPECT_EQ(sys_read_file(file, bytes, sizeof bytes), 0);
    sys_close_file(file);
}

// A device or FIFO is never replaced by a page, and stays what it was.
TEST_F(FilesTest, SaveRefusesWhatIsNotARegularFile)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    fs::create_symlink("fifo", "to_fifo");
    for (const char* name : {"fifo", "to_fifo", "/dev/null"})
        EXPECT_EQ(save_cell(name, tsym{1, 2}), sys_error_not_regular) << name;
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_STREQ(sys_error_text(sys_error_not_regular), "not a regular file");
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "to_fifo"}));
}

// The glyph bytes of a name reach the file system as the characters they
// are: UTF-8 in a UTF-8 locale, the bytes themselves where the locale cannot
// spell them.
TEST_F(FilesTest, NamesBeyondAsciiAreSpelledInTheLocale)
{
    const char* typed = "p\xa0gina \x82t\x82.scr";  // página été.scr in code page 437
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(sys_file_kind(typed), sys_file_missing);
    EXPECT_EQ(save_cell(typed, tsym{5, 6}), 0);
    EXPECT_EQ(names(), std::set<std::string>{"p\xc3\xa1gina \xc3\xa9t\xc3\xa9.scr"});
    EXPECT_EQ(sys_file_kind(typed), sys_file_regular);
    tsym page[screenh][screenw];
    bool kept = false;
    LoadFileToPage(typed, page, &kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(page[24][79].sym, 5);

    std::setlocale(LC_ALL, "C");
    fs::remove("p\xc3\xa1gina \xc3\xa9t\xc3\xa9.scr");
    EXPECT_EQ(save_cell(typed, tsym{5, 6}), 0);
    EXPECT_EQ(names(), std::set<std::string>{typed});
}

// A save killed in the moment between naming its new file and renaming it
// leaves a temporary name: the next save of the same file removes it, and
// nothing that is not of that form.
TEST_F(FilesTest, SaveRemovesWhatAKilledSaveOfTheSameFileLeft)
{
    spit("pic.scr", "old");
    spit(".pic.scr.saving.Ab12Cd", "left by a killed save");
    spit(".pic.scr.saving.Ab12C", "not of the form");
    spit(".pic.scr.backup", "the user's");
    spit(".other.scr.saving.Ab12Cd", "another file's");
    EXPECT_EQ(save_cell("pic.scr", tsym{1, 2}), 0);
    EXPECT_EQ(names(), (std::set<std::string>{"pic.scr", ".pic.scr.saving.Ab12C", ".pic.scr.backup",
                                              ".other.scr.saving.Ab12Cd"}));
}

// A file with other hard links is rewritten in place, so every name sees the
// new page; its inode, mode and links stay.
TEST_F(FilesTest, FileWithTwoHardLinksIsSavedInPlace)
{
    spit("a.scr", "old");
    ASSERT_EQ(chmod("a.scr", 0640), 0);
    fs::create_directory("other");
    fs::create_hard_link("a.scr", "other/b.scr");
    struct stat before;
    ASSERT_EQ(stat("a.scr", &before), 0);
    EXPECT_EQ(save_cell("a.scr", tsym{7, 8}), 0);
    std::string want = saved_text(tsym{7, 8});
    EXPECT_EQ(slurp("a.scr"), want);
    EXPECT_EQ(slurp("other/b.scr"), want);
    struct stat after;
    ASSERT_EQ(stat("a.scr", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    // A longer file is cut to the page's length.
    spit("a.scr", want + want);
    EXPECT_EQ(save_cell("a.scr", tsym{1, 1}), 0);
    EXPECT_EQ(slurp("other/b.scr"), saved_text(tsym{1, 1}));
    EXPECT_EQ(names(), (std::set<std::string>{"a.scr", "other"}));
}

// Every step of a save in place is made to fail in turn: each time both
// names hold the old bytes again, and nothing else is left.
TEST_F(FilesTest, FailureAtAnyStepInPlaceWritesTheOldBytesBack)
{
    std::string old(10000, 'x');  // longer than the page: cut, then restored
    spit("a.scr", old);
    fs::create_hard_link("a.scr", "b.scr");
    int step = 1;
    for (;; step++) {
        files_fail_at = step;
        files_fail_errno = ENOSPC;
        int error = save_cell("a.scr", tsym{200, 100});
        if (error == 0)
            break;
        EXPECT_EQ(error, ENOSPC) << "step " << step;
        EXPECT_TRUE(slurp("a.scr") == old && slurp("b.scr") == old) << "step " << step;
        ASSERT_LT(step, 100);
    }
    files_fail_at = 0;
    std::string want = saved_text(tsym{200, 100});
    // Open, each write of a chunk, cut to length, sync and close.
    int chunks = static_cast<int>((want.size() + files_chunk - 1) / files_chunk);
    EXPECT_EQ(step - 1, 1 + chunks + 3);
    EXPECT_TRUE(slurp("b.scr") == want);
    EXPECT_EQ(names(), (std::set<std::string>{"a.scr", "b.scr"}));
}

// A folder the user may not write: the file in it that the user may write is
// saved in place; a new file there cannot be made.
TEST_F(FilesTest, FileInAFolderThatMayNotBeWrittenIsSavedInPlace)
{
    fs::create_directory("ro");
    spit("ro/p.scr", "old");
    ASSERT_EQ(chmod("ro/p.scr", 0666), 0);
    ASSERT_EQ(chmod("ro", 0555), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_TRUE(as_ordinary_user([] {
        if (save_cell("ro/p.scr", tsym{3, 4}) != 0)
            return false;
        return save_cell("ro/new.scr", tsym{3, 4}) == EACCES;
    }));
    EXPECT_EQ(slurp("ro/p.scr"), saved_text(tsym{3, 4}));
    std::set<std::string> in_ro;
    for (const auto& e : fs::directory_iterator("ro"))
        in_ro.insert(e.path().filename().string());
    EXPECT_EQ(in_ro, std::set<std::string>{"p.scr"});
    ASSERT_EQ(chmod("ro", 0755), 0);
}

}  // namespace

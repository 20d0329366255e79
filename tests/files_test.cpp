// The platform's file calls: what a name stands for, names beyond ASCII,
// saves that must rewrite a file in place and what the next look at a file
// makes of one cut off midway, saves running at once, links that loop, and a
// tool's output to a device or a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "disk.h"
#include "files_test_hook.h"
#include "input.h"
#include "overlay.h"
#include "pagefile.h"
#include "platform.h"
#include "tempdir.h"
#include "torn.h"
#include "virtual.h"

namespace {

namespace fs = std::filesystem;

// The program's file calls are a scripted run's, as on dweller-replay.
struct FilesTest : StateDirTest {
    void SetUp() override
    {
        StateDirTest::SetUp();
        input_use(&virtual_backend, &overlay_files);
    }
    void TearDown() override
    {
        files_fail_at = 0;
        files_lock_wait = 5000;
        vt_keep_saves(false);
        vt_files_reset();
        std::setlocale(LC_ALL, "C");
        StateDirTest::TearDown();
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
        EXPECT_EQ(save_cell(name, tsym{1, 2}), result_not_regular) << name;
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_STREQ(result_text(result_not_regular), "not a regular file");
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
        EXPECT_TRUE(journals().empty()) << "step " << step;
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
// A folder ro that may not be written, holding ro/p.scr ("old"), the
// ordinary user's, as is the state folder.
void make_read_only_folder(const StateDirTest& t)
{
    fs::create_directory("ro");
    spit("ro/p.scr", "old");
    if (geteuid() == 0) {
        ASSERT_EQ(chown("ro/p.scr", 65534, 65534), 0);
        t.give_state_to(65534);
    }
    ASSERT_EQ(chmod("ro", 0555), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
}

TEST_F(FilesTest, FileInAFolderThatMayNotBeWrittenIsSavedInPlace)
{
    make_read_only_folder(*this);
    EXPECT_TRUE(as_ordinary_user([] {
        if (save_cell("ro/p.scr", tsym{3, 4}) != 0)
            return false;
        return save_cell("ro/new.scr", tsym{3, 4}) == EACCES;
    }));
    EXPECT_EQ(slurp("ro/p.scr"), saved_text(tsym{3, 4}));
    EXPECT_EQ(names_in("ro"), std::set<std::string>{"p.scr"});
    ASSERT_EQ(chmod("ro", 0755), 0);
}

// A save in place keeps its journal only where no one else may write: the
// user's state folder, else beside the file in a folder of the user's alone.
// Without either, or for a file of another user's, whose journal could not
// be trusted, the save is refused and the file stays as it was. A folder of
// the user's but not the ordinary user's (ro) counts as such a folder: no
// other user may write in it.
TEST_F(FilesTest, SaveInPlaceWithNoPrivatePlaceForItsJournalIsRefused)
{
    make_read_only_folder(*this);
    EXPECT_TRUE(as_ordinary_user([] {
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", "/nonexistent", 1);
        return save_cell("ro/p.scr", tsym{3, 4}) == EACCES;
    }));
    EXPECT_EQ(slurp("ro/p.scr"), "old");
    EXPECT_EQ(names_in("ro"), std::set<std::string>{"p.scr"});
    ASSERT_EQ(chmod("ro", 0755), 0);

    struct {
        const char* what;
        mode_t folder;    // the file's folder
        bool state;       // a state folder of the user's own
        bool others;      // the file another user's
        int error;
    } cases[] = {
        {"a folder of the user's own", 0755, false, false, 0},
        {"a shared folder, and the state folder", 0777, true, false, 0},
        {"a shared folder with the sticky bit", 01777, false, false, result_no_journal_place},
        {"a folder the group may write", 0775, false, false, result_no_journal_place},
        {"another user's file", 0755, true, true, result_no_journal_place},
    };
    for (const auto& c : cases) {
        fs::create_directory("f");
        ASSERT_EQ(chmod("f", c.folder), 0);
        spit("f/a.scr", "old");
        fs::create_hard_link("f/a.scr", "f/b.scr");
        if (c.others && geteuid() != 0) {
            std::printf("skipped %s: only root may give a file to another user\n", c.what);
            fs::remove_all("f");
            continue;
        }
        if (c.others) {
            ASSERT_EQ(chown("f/a.scr", 65534, 65534), 0);
        }
        if (c.state)
            setenv("XDG_STATE_HOME", state.c_str(), 1);
        else
            no_state_folder();
        EXPECT_EQ(save_cell("f/b.scr", tsym{3, 4}), c.error) << c.what;
        EXPECT_EQ(slurp("f/a.scr"), c.error ? "old" : saved_text(tsym{3, 4})) << c.what;
        EXPECT_EQ(names_in("f"), (std::set<std::string>{"a.scr", "b.scr"})) << c.what;
        EXPECT_TRUE(journals().empty()) << c.what;
        fs::remove_all("f");
    }
    EXPECT_STREQ(result_text(result_no_journal_place),
                 "a save in place needs a journal only you may write: the file must be yours, and its folder or "
                 "your state folder yours alone");
}

// A name of 250 bytes leaves no room for a longer one beside it: the journal
// beside the file is named for its device and inode, and found through every
// name of the file in that folder.
TEST_F(FilesTest, LongNameIsSavedInPlaceWithItsJournalBesideIt)
{
    no_state_folder();
    std::string name(246, 'n');
    name += ".scr";
    spit(name, "old");
    fs::create_hard_link(name, "twin.scr");
    EXPECT_EQ(save_cell(name.c_str(), tsym{3, 4}), 0);
    EXPECT_EQ(slurp("twin.scr"), saved_text(tsym{3, 4}));
    EXPECT_EQ(names(), (std::set<std::string>{name, "twin.scr"}));
}

// The text of a page of one cell, made in memory.
std::string page_of(tsym cell)
{
    tpage page;
    for (auto& r : page)
        for (auto& c : r)
            c = cell;
    return PageFileText(page);
}

const std::string old_page_text = page_of(tsym{176, 7});
const std::string new_page_text = page_of(tsym{219, -123456});

// A look at a file finds what a save in place that was cut off left, by its
// journal, and changes nothing; the user's choice settles it: a torn file
// gets the old page back or the new one in, and a journal done with goes.
// Through another name of the file the same.
TEST_F(FilesTest, LookTellsWhatASaveInPlaceCutOffLeftAndTheChoiceSettlesIt)
{
    const std::string& o = old_page_text;
    const std::string& n = new_page_text;
    struct {
        const char* what;
        bool beside;         // the journal beside the file, else in the state folder
        std::string file;    // the file as the save left it ("" torn)
        std::string cut;     // the journal cut to this length ("" whole; "-" empty)
        int look;            // what a look finds
        int choice;
        int found;           // what the choice does
        std::string after;   // the file after it
    } cases[] = {
        {"torn", false, "", "", sys_recover_torn, sys_recover_old, sys_recover_restored, o},
        {"torn, the new page chosen", false, "", "", sys_recover_torn, sys_recover_new, sys_recover_completed, n},
        {"torn, the journal beside it", true, "", "", sys_recover_torn, sys_recover_old, sys_recover_restored, o},
        {"the new page", false, n, "", sys_recover_finished, sys_recover_old, sys_recover_finished, n},
        {"the old page", true, o, "", sys_recover_undone, sys_recover_new, sys_recover_undone, o},
        {"a journal cut short", false, o, "dweller journal 2\nfile 1", sys_recover_undone, sys_recover_old,
         sys_recover_undone, o},
        {"an empty journal", true, o, "-", sys_recover_undone, sys_recover_old, sys_recover_undone, o},
    };
    for (const auto& c : cases) {
        fs::remove("pic.scr");
        fs::remove("twin.scr");
        std::string journal = make_torn("pic.scr", c.beside, o, n, 5000);
        fs::create_hard_link("pic.scr", "twin.scr");
        if (!c.file.empty())
            spit("pic.scr", c.file);
        if (!c.cut.empty())
            spit(journal, c.cut == "-" ? "" : c.cut);
        std::string before = slurp("pic.scr");
        for (const char* name : {"pic.scr", "twin.scr"})
            EXPECT_EQ(sys_recover_file(name, sys_recover_look), c.look) << c.what << ", through " << name;
        EXPECT_TRUE(slurp("pic.scr") == before) << c.what << ": a look changed the file";
        EXPECT_TRUE(fs::exists(journal)) << c.what << ": a look removed the journal";
        EXPECT_EQ(sys_recover_file("twin.scr", c.choice), c.found) << c.what;
        EXPECT_TRUE(slurp("pic.scr") == c.after) << c.what;
        EXPECT_FALSE(fs::exists(journal)) << c.what;
        EXPECT_EQ(sys_recover_file("pic.scr", sys_recover_look), sys_recover_none) << c.what << ", looked at again";
    }
}

// A journal that is not the user's own, or not made for this file as it is,
// is never applied and never removed, whatever is chosen: the look says it
// was ignored (and the tools why), and the file stays as it is, byte for byte.
TEST_F(FilesTest, JournalsNotTheUsersOwnOrNotThisFilesAreIgnoredAndLeft)
{
    const std::string& o = old_page_text;
    const std::string& n = new_page_text;
    auto tear = [&](bool beside) { return make_torn("pic.scr", beside, o, n, 5000); };
    auto pause = [] { usleep(20000); };  // past the clock's tick, which the change times keep
    struct {
        const char* what;
        std::function<std::string()> make;  // the torn file and its journal: the journal's path
        const char* why;
        bool gives_away = false;  // a file given to another user, which only root may do
        int saved = 0;            // what a save in place of the file then gives
    } cases[] = {
        {"a symbolic link as the journal",
         [&] {
             std::string journal = tear(true);
             fs::rename(journal, "elsewhere");
             fs::create_symlink("elsewhere", journal);
             return journal;
         },
         "it is a symbolic link"},
        {"another user's journal",
         [&] {
             std::string journal = tear(false);
             EXPECT_EQ(chown(journal.c_str(), 65534, 65534), 0);
             return journal;
         },
         "it is another user's", true},
        {"another user's file",
         [&] {
             std::string journal = tear(true);
             EXPECT_EQ(chown("pic.scr", 65534, 65534), 0);
             return journal;
         },
         "the file is another user's", true, result_no_journal_place},
        {"a journal others may write",
         [&] {
             std::string journal = tear(false);
             fs::permissions(journal, fs::perms::others_write, fs::perm_options::add);
             return journal;
         },
         "others may write to it"},
        {"a journal with another name",
         [&] {
             std::string journal = tear(true);
             fs::create_hard_link(journal, "another name");
             return journal;
         },
         "it has other names"},
        {"beside the file in a folder others may write",
         [&] {
             EXPECT_EQ(chmod(".", 0777), 0);
             return tear(true);
         },
         "others may write in its folder"},
        {"in a state folder others may write",
         [&] {
             std::string journal = tear(false);
             fs::permissions(state / "dweller", fs::perms::all);
             return journal;
         },
         "others may write in its folder"},
        {"a journal for another inode",
         [&] {
             spit("other.scr", o);
             std::string journal = tear(true);
             spit(journal, journal_text("other.scr", o, n));
             return journal;
         },
         "it was made for another file"},
        {"a journal made before the file's last change",
         [&] {
             spit("pic.scr", o);
             std::string journal = journal_beside("pic.scr"), text = journal_text("pic.scr", o, n);
             pause();
             spit("pic.scr", n.substr(0, 5000) + o.substr(5000));
             pause();
             spit(journal, text);
             EXPECT_EQ(chmod(journal.c_str(), 0600), 0);
             return journal;
         },
         "it was made for the file as it was before its last change"},
        {"a file changed since",
         [&] {
             std::string journal = tear(false);
             spit("pic.scr", n.substr(0, 100) + "x" + o.substr(101));
             return journal;
         },
         "the file has changed since"},
        {"no journal of ours",
         [&] {
             std::string journal = tear(true);
             spit(journal, "my notes");
             return journal;
         },
         "it is not a journal of this program's"},
        {"a journal of an older version",
         [&] {
             std::string journal = tear(true);
             std::string text = slurp(journal);
             spit(journal, text.replace(text.find("journal 2"), 9, "journal 1"));
             return journal;
         },
         "it is not a journal of this program's"},
        {"a journal larger than a page is read",
         [&] {
             std::string journal = tear(false);
             fs::resize_file(journal, (64 << 20) + 1);  // sparse: never read
             return journal;
         },
         "it is larger than any journal"},
    };
    for (const auto& c : cases) {
        if (c.gives_away && geteuid() != 0) {
            std::printf("skipped %s: only root may give a file to another user\n", c.what);
            continue;
        }
        spit("pic.scr", o);
        fs::create_hard_link("pic.scr", "twin.scr");  // so that a save is in place
        std::string journal = c.make();
        // (The large one is not read here either.)
        long long size = slurp_size(journal);
        std::string torn = slurp("pic.scr"), kept = size > (1 << 20) || fs::is_symlink(journal) ? "" : slurp(journal);
        for (int choice : {sys_recover_look, sys_recover_old, sys_recover_new}) {
            EXPECT_EQ(sys_recover_file("pic.scr", choice), sys_recover_ignored) << c.what;
            std::vector<disk_ignored> ignored;
            EXPECT_EQ(disk_recover_named("pic.scr", choice, &ignored), sys_recover_ignored) << c.what;
            ASSERT_EQ(ignored.size(), 1u) << c.what;
            EXPECT_EQ(ignored[0].path, journal) << c.what;
            EXPECT_STREQ(ignored[0].why, c.why) << c.what;
        }
        EXPECT_TRUE(slurp("pic.scr") == torn) << c.what << ": the file was changed";
        // A save in place keeps its journal elsewhere, and leaves this one
        // (another user's file it does not save in place).
        EXPECT_EQ(save_cell("twin.scr", tsym{1, 2}), c.saved) << c.what;
        EXPECT_TRUE(fs::is_symlink(journal) || (slurp_size(journal) == size && (kept.empty() || slurp(journal) == kept)))
            << c.what << ": the journal was changed";
        for (const std::string& name : names())
            fs::remove(name);
        fs::remove_all(state / "dweller");
        ASSERT_EQ(chmod(".", 0700), 0);
    }
}

// An earlier journal of the user's own that does not fit the file stays, and
// where it has the name a save in place would give its journal, and there is
// no other place, the save is refused, saying why.
TEST_F(FilesTest, EarlierJournalThatDoesNotFitStaysInTheWayOfASave)
{
    no_state_folder();
    std::string journal = make_torn("pic.scr", true, old_page_text, new_page_text, 5000);
    spit("pic.scr", "changed since");
    fs::create_hard_link("pic.scr", "twin.scr");
    EXPECT_EQ(save_cell("twin.scr", tsym{1, 2}), result_journal_in_the_way);
    EXPECT_EQ(slurp("pic.scr"), "changed since");
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_STREQ(result_text(result_journal_in_the_way),
                 "a journal of an earlier save that does not fit the file is in the way (dweller-page info tells "
                 "where)");
    // One that fits is settled by the save: its page takes the journal's place.
    make_torn("pic.scr", true, old_page_text, new_page_text, 5000);
    EXPECT_EQ(save_cell("twin.scr", tsym{1, 2}), 0);
    EXPECT_EQ(names(), (std::set<std::string>{"pic.scr", "twin.scr"}));
}

// In a shared folder with the sticky bit, where only a file's owner may
// remove or rename it, a journal beside the file is trusted if it is the
// user's own.
TEST_F(FilesTest, UsersOwnJournalInAStickyFolderCounts)
{
    ASSERT_EQ(chmod(".", 01777), 0);
    make_torn("pic.scr", true, old_page_text, new_page_text, 5000);
    EXPECT_EQ(sys_recover_file("pic.scr", sys_recover_old), sys_recover_restored);
    EXPECT_TRUE(slurp("pic.scr") == old_page_text);
    EXPECT_EQ(names(), std::set<std::string>{"pic.scr"});
}

// A torn file that the user may not write cannot get its old page back: that
// is said, and the journal keeps the page.
TEST_F(FilesTest, TornFileThatMayNotBeWrittenKeepsItsJournal)
{
    std::string journal = make_torn("pic.scr", true, old_page_text, new_page_text, 5000);
    std::string torn = slurp("pic.scr");
    ASSERT_EQ(chmod("pic.scr", 0444), 0);
    for (const std::string& name : {std::string("pic.scr"), journal, std::string(".")})
        ASSERT_TRUE(geteuid() != 0 || chown(name.c_str(), 65534, 65534) == 0) << name;
    EXPECT_TRUE(as_ordinary_user([] { return sys_recover_file("pic.scr", sys_recover_old) == sys_recover_failed; }));
    EXPECT_TRUE(slurp("pic.scr") == torn);
    EXPECT_TRUE(fs::exists(journal));
    // Once it may be written, it does.
    ASSERT_EQ(chmod("pic.scr", 0644), 0);
    EXPECT_TRUE(as_ordinary_user([] { return sys_recover_file("pic.scr", sys_recover_old) == sys_recover_restored; }));
    EXPECT_TRUE(slurp("pic.scr") == old_page_text);
}

// A replay writes no file: it shows the page chosen for a torn file from its
// overlay, and leaves the file and its journal to the program.
TEST_F(FilesTest, ReplayShowsThePageChosenForATornFileAndWritesNothing)
{
    make_torn("pic.scr", false, old_page_text, new_page_text, 5000);
    std::string torn = slurp("pic.scr");
    vt_keep_saves(true);
    EXPECT_EQ(sys_recover_file("pic.scr", sys_recover_look), sys_recover_torn);
    EXPECT_EQ(vt_saved("pic.scr"), nullptr);
    EXPECT_EQ(sys_recover_file("pic.scr", sys_recover_old), sys_recover_restored);
    ASSERT_NE(vt_saved("pic.scr"), nullptr);
    EXPECT_TRUE(*vt_saved("pic.scr") == old_page_text);
    tsym page[screenh][screenw];
    LoadFileToPage("pic.scr", page);
    EXPECT_EQ(page[0][0], (tsym{176, 7}));
    EXPECT_TRUE(slurp("pic.scr") == torn);
    EXPECT_EQ(journals().size(), 1u);
}

// Savers of one file at once, many rounds: every save succeeds, and the
// file is one of their pages, whole. A clean-up of killed saves never takes
// another's new file; saves in place take their turns.
TEST_F(FilesTest, SavesOfOneFileAtOnceAllSucceed)
{
    spit("pic.scr", "old");
    for (bool in_place : {false, true}) {
        if (in_place)
            fs::create_hard_link("pic.scr", "twin.scr");
        const int savers = 4, rounds = in_place ? 30 : 200;
        pid_t pids[savers];
        for (int i = 0; i < savers; i++) {
            pids[i] = fork();
            if (pids[i] == 0) {
                int failed = 0;
                for (int round = 0; round < rounds; round++)
                    failed += save_cell("pic.scr", tsym{static_cast<uint8_t>(65 + i), i}) != 0;
                _exit(failed > 100 ? 100 : failed);
            }
        }
        for (int i = 0; i < savers; i++) {
            int status = 0;
            ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << (in_place ? "in place" : "replaced") << ": saver " << i << " failed "
                << WEXITSTATUS(status) << " of its " << rounds << " saves";
        }
        std::string text = slurp("pic.scr");
        bool whole = false;
        for (int i = 0; i < savers; i++)
            whole = whole || text == saved_text(tsym{static_cast<uint8_t>(65 + i), i});
        EXPECT_TRUE(whole) << "in place " << in_place;
        std::set<std::string> want = {"pic.scr"};
        if (in_place)
            want.insert("twin.scr");
        EXPECT_EQ(names(), want);
        EXPECT_TRUE(journals().empty());
    }
}

// Reads the whole file through the program's file calls ("" if it does not open).
std::string read_through(const char* name)
{
    int file = sys_open_file(name);
    if (file < 0)
        return "";
    std::string text;
    char bytes[4096];
    for (int got; (got = sys_read_file(file, bytes, sizeof bytes)) > 0;)
        text.append(bytes, static_cast<size_t>(got));
    sys_close_file(file);
    return text;
}

// While a file is rewritten in place, again and again, every read of it
// sees one whole page: a reader waits for the save's lock, and a save for
// the readers'.
TEST_F(FilesTest, ReadsDuringSavesInPlaceSeeWholePages)
{
    const std::string& a = old_page_text;
    const std::string& b = new_page_text;
    spit("pic.scr", a);
    fs::create_hard_link("pic.scr", "twin.scr");
    pid_t saver = fork();
    if (saver == 0) {
        // With a pause between saves, as a person makes them.
        int failed = 0;
        for (int i = 0; i < 200; i++, usleep(1000))
            failed += save_cell("pic.scr", i % 2 ? tsym{176, 7} : tsym{219, -123456}) != 0;
        _exit(failed);
    }
    int reads = 0, mixed = 0;
    int status = 0;
    for (; waitpid(saver, &status, WNOHANG) == 0; reads++) {
        std::string text = read_through("twin.scr");
        mixed += text != a && text != b;
    }
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saves failed: " << WEXITSTATUS(status);
}

// A reader waits for the lock of a save in place, a while only: past that
// the file is not opened, and the tools say why. A save in place waits for
// the readers' locks the same way, and fails saying why, the file as it was.
TEST_F(FilesTest, LocksAreWaitedForAWhileThenSaid)
{
    files_lock_wait = 200;
    spit("pic.scr", "old");
    fs::create_hard_link("pic.scr", "twin.scr");
    int held = open("pic.scr", O_RDONLY);
    ASSERT_GE(held, 0);

    ASSERT_EQ(flock(held, LOCK_EX), 0);  // as a save in place holds it
    EXPECT_LT(sys_open_file("twin.scr"), 0);
    int file = -1;
    EXPECT_EQ(disk_open_named("twin.scr", &file), result_busy);
    EXPECT_EQ(sys_recover_file("pic.scr", sys_recover_look), sys_recover_none);
    ASSERT_EQ(flock(held, LOCK_UN), 0);
    EXPECT_EQ(read_through("twin.scr"), "old");

    // A save that lets go of its lock in time is waited for.
    pid_t saver = fork();
    if (saver == 0) {
        int mine = open("pic.scr", O_RDWR);
        flock(mine, LOCK_EX);
        spit("ready", "");
        usleep(100000);
        _exit(pwrite(mine, "new", 3, 0) == 3 ? 0 : 1);
    }
    while (!fs::exists("ready"))
        usleep(1000);
    files_lock_wait = 5000;
    EXPECT_EQ(read_through("twin.scr"), "new");
    waitpid(saver, nullptr, 0);

    files_lock_wait = 200;
    ASSERT_EQ(flock(held, LOCK_SH), 0);  // as a reader holds it
    EXPECT_EQ(save_cell("twin.scr", tsym{1, 2}), result_busy);
    EXPECT_EQ(slurp("pic.scr"), "new");
    EXPECT_TRUE(journals().empty());
    EXPECT_STREQ(result_text(result_busy), "another program holds its lock (waited for 5 seconds)");
    close(held);
    EXPECT_EQ(save_cell("twin.scr", tsym{1, 2}), 0);
    EXPECT_EQ(slurp("pic.scr"), saved_text(tsym{1, 2}));
}

// What looks like a killed save's leftover is removed only when no live save
// holds it.
TEST_F(FilesTest, LeftoverThatALiveSaveHoldsIsNotRemoved)
{
    spit("pic.scr", "old");
    spit(".pic.scr.saving.Ab12Cd", "being written");
    int held = open(".pic.scr.saving.Ab12Cd", O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(save_cell("pic.scr", tsym{1, 2}), 0);
    EXPECT_EQ(names(), (std::set<std::string>{"pic.scr", ".pic.scr.saving.Ab12Cd"}));
    close(held);
    EXPECT_EQ(save_cell("pic.scr", tsym{1, 2}), 0);
    EXPECT_EQ(names(), std::set<std::string>{"pic.scr"});
}

// Links that never end in a file: saving through them fails as opening them
// does, and the links stay links.
TEST_F(FilesTest, SaveThroughALoopOfLinksFailsAsOpeningIt)
{
    fs::create_symlink("l1", "l2");
    fs::create_symlink("l2", "l1");
    fs::create_symlink("self", "self");
    for (const char* name : {"l2", "l1", "self"}) {
        EXPECT_EQ(save_cell(name, tsym{1, 2}), ELOOP) << name;
        EXPECT_EQ(disk_replace_refusal(name), ELOOP) << name;
        EXPECT_EQ(sys_recover_file(name, sys_recover_old), sys_recover_none) << name;
    }
    EXPECT_TRUE(fs::is_symlink("l1") && fs::is_symlink("l2") && fs::is_symlink("self"));
    EXPECT_EQ(names(), (std::set<std::string>{"l1", "l2", "self"}));
    // A long chain that ends is followed to its end.
    spit("end.scr", "old");
    std::string next = "end.scr";
    for (int i = 0; i < 30; i++) {
        std::string link = "chain" + std::to_string(i);
        fs::create_symlink(next, link);
        next = link;
    }
    EXPECT_EQ(save_cell(next.c_str(), tsym{1, 2}), 0);
    EXPECT_EQ(slurp("end.scr"), saved_text(tsym{1, 2}));
    EXPECT_TRUE(fs::is_symlink(next));
}

// A tool's output to a device, a FIFO or a pipe gets the bytes as they are; a
// terminal gets none; a file is replaced as any save.
TEST_F(FilesTest, ToolOutputToADeviceOrAPipeIsWrittenAsItIs)
{
    const std::string bytes = "\x1b[0mpage\n";
    EXPECT_EQ(disk_write_output_named("/dev/null", bytes.data(), static_cast<int>(bytes.size()), false), 0);
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(disk_write_output_named("/dev/full", bytes.data(), static_cast<int>(bytes.size()), false), ENOSPC);
    }

    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    pid_t reader = fork();
    if (reader == 0) {
        std::string got;
        int fd = open("fifo", O_RDONLY);
        char buffer[64];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        _exit(got == bytes ? 0 : 1);
    }
    EXPECT_EQ(disk_write_output_named("fifo", bytes.data(), static_cast<int>(bytes.size()), false), 0);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the FIFO's reader got other bytes";
    EXPECT_TRUE(fs::is_fifo("fifo"));

    int pty = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty >= 0 && grantpt(pty) == 0 && unlockpt(pty) == 0) {
        EXPECT_EQ(disk_write_output_named(ptsname(pty), bytes.data(), static_cast<int>(bytes.size()), false),
                  result_terminal);
        EXPECT_STREQ(result_text(result_terminal), "a terminal");
    }
    if (pty >= 0)
        close(pty);

    EXPECT_EQ(disk_write_output_named("out.ans", bytes.data(), static_cast<int>(bytes.size()), false), 0);
    EXPECT_EQ(slurp("out.ans"), bytes);
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "out.ans"}));
}

// Only a page file is rewritten in place, with a journal: a tool's output of
// another kind that has other hard links gets a new file (the other names
// keep the old one), and in a folder that may not be written it is refused.
TEST_F(FilesTest, OnlyAPageFileIsRewrittenInPlace)
{
    const std::string bytes = "\x1b[0mpage\n";
    for (bool page : {false, true}) {
        spit("a", "old");
        fs::create_hard_link("a", "b");
        EXPECT_EQ(disk_write_output_named("a", bytes.data(), static_cast<int>(bytes.size()), page), 0);
        EXPECT_EQ(slurp("a"), bytes);
        EXPECT_EQ(slurp("b"), page ? bytes : "old") << "page " << page;
        EXPECT_EQ(names(), (std::set<std::string>{"a", "b"}));
        EXPECT_TRUE(journals().empty());
        fs::remove("a");
        fs::remove("b");
    }
    make_read_only_folder(*this);
    EXPECT_TRUE(as_ordinary_user([&] {
        return disk_replace_named("ro/p.scr", bytes.data(), static_cast<int>(bytes.size()), false) == EACCES;
    }));
    EXPECT_EQ(slurp("ro/p.scr"), "old");
    ASSERT_EQ(chmod("ro", 0755), 0);
}

}  // namespace

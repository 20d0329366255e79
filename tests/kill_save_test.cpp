// A save killed by SIGKILL at every system call it makes: the child that
// saves is traced and stopped at each system call's entry and exit in turn,
// and killed there. Wherever it dies, the target holds the whole old page or
// the whole new one, and nothing else is left for good: the new file has no
// name while it is written, and what a save killed in the moment between
// naming it and the rename leaves is removed by the next save of the file.
// A save in place (a file with another hard link, or in a folder that may
// not be written) may leave the file torn, but never without its journal:
// the next look at the file says what it found, and, the user agreeing to
// it, puts the old page back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "pagefile.h"
#include "platform.h"
#include "tempdir.h"
#include "torn.h"

namespace {

namespace fs = std::filesystem;

void fill(tpage& page, int sym, int attr)
{
    for (auto& row : page)
        for (auto& cell : row)
            cell = tsym{static_cast<uint8_t>(sym), attr};
}

// Runs f in a traced child (as an ordinary user with as_user) and kills it at
// its stop-th system call stop (entry or exit), counted from f's start; true
// if f ended first, without being killed.
bool killed_at(const std::function<void()>& f, int stop, bool as_user = false)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (as_user && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        f();
        _exit(0);
    }
    int status;
    waitpid(pid, &status, 0);  // stopped by its own SIGSTOP
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    for (int stops = 0;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return true;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80) && ++stops == stop) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
    }
}

// Saves page to name in a traced child, killed at its stop-th stop.
bool save_killed_at(const char* name, const tpage& page, int stop, bool as_user = false)
{
    return killed_at([&] { SavePageToFile(name, page); }, stop, as_user);
}

// sys_recover_file(name, choice), as the ordinary user with as_user.
int recover_as(const std::string& name, int choice, bool as_user)
{
    if (!as_user || geteuid() != 0)
        return sys_recover_file(name.c_str(), choice);
    pid_t pid = fork();
    if (pid == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 ? sys_recover_file(name.c_str(), choice) : 100);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

struct KillSaveTest : StateDirTest {
    tpage old_page, new_page;
    std::string old_text, new_text;

    void SetUp() override
    {
        StateDirTest::SetUp();
        fill(old_page, 176, 7);
        fill(new_page, 219, -123456);  // a longer text: the save writes more than one chunk
        ASSERT_TRUE(SavePageToFile("new.scr", new_page));
        ASSERT_TRUE(SavePageToFile("old.scr", old_page));
        old_text = slurp("old.scr");
        new_text = slurp("new.scr");
        ASSERT_TRUE(fs::remove("new.scr"));
        ASSERT_TRUE(fs::remove("old.scr"));
    }
};

TEST_F(KillSaveTest, TargetIsTheWholeOldOrNewPageWhereverTheSaveDies)
{
    int kills = 0, old_kept = 0;
    for (int stop = 1;; stop++) {
        ASSERT_LT(stop, 1000) << "the save never ends";
        spit("pic.scr", old_text);
        bool ended = save_killed_at("pic.scr", new_page, stop);
        std::string text = slurp("pic.scr");
        if (ended) {
            EXPECT_EQ(text, new_text) << "a save that was not killed";
            break;
        }
        kills++;
        old_kept += text == old_text;
        EXPECT_TRUE(text == old_text || text == new_text)
            << "killed at system call stop " << stop << ": " << text.size() << " bytes";
        std::set<std::string> left = names();
        left.erase("pic.scr");
        EXPECT_LE(left.size(), 1u) << "killed at system call stop " << stop;
        if (!left.empty()) {
            ASSERT_TRUE(SavePageToFile("pic.scr", new_page));
            EXPECT_EQ(names(), std::set<std::string>{"pic.scr"})
                << "the next save removes what the one killed at stop " << stop << " left";
        }
    }
    // The old page until the rename, the new one from then on.
    EXPECT_GT(kills, 10);
    EXPECT_GT(old_kept, 0);
    EXPECT_LT(old_kept, kills);
}

// What the kills of a save in place found, over all the stops.
struct tin_place {
    int kills = 0;
    int torn = 0;      // the file torn by the kill, put back once the user agrees
    int reported = 0;  // kills whose next look said what it found
    int beside = 0;    // kills that left a journal beside the file
};

// Kills the save in place of the file at path (name path, other name twin)
// at every stop, and looks at it through twin after each kill, which changes
// nothing, and then puts the old page back as the user agrees to: the old
// page or the new one, and a torn one always said and put back; nothing left.
tin_place kill_in_place(const KillSaveTest& t, const std::string& path, const std::string& twin, bool as_user,
                        const std::set<std::string>& files)
{
    tin_place r;
    for (int stop = 1;; stop++) {
        if (stop == 2000) {
            ADD_FAILURE() << "the save never ends";
            break;
        }
        spit(path, t.old_text);
        bool ended = save_killed_at(path.c_str(), t.new_page, stop, as_user);
        std::string before = slurp(path);
        r.beside += t.names() != files;
        int looked = recover_as(twin, sys_recover_look, as_user);
        EXPECT_TRUE(slurp(path) == before) << "a look changed the file, killed at stop " << stop;
        int found = recover_as(twin, sys_recover_old, as_user);
        std::string after = slurp(path);
        if (ended) {
            EXPECT_TRUE(after == t.new_text) << "a save that was not killed";
            EXPECT_EQ(found, sys_recover_none);
            break;
        }
        r.kills++;
        bool torn = before != t.old_text && before != t.new_text;
        r.torn += torn;
        r.reported += found != sys_recover_none;
        EXPECT_TRUE(after == t.old_text || after == t.new_text)
            << "killed at system call stop " << stop << ": " << after.size() << " bytes";
        if (torn) {
            EXPECT_EQ(looked, sys_recover_torn) << "killed at stop " << stop;
            EXPECT_EQ(found, sys_recover_restored) << "killed at stop " << stop;
            EXPECT_TRUE(after == t.old_text) << "killed at stop " << stop << ": " << after.size() << " bytes";
        } else {
            EXPECT_NE(found, sys_recover_restored) << "killed at stop " << stop;
            EXPECT_TRUE(after == before) << "killed at stop " << stop;
        }
        EXPECT_TRUE(slurp(twin) == after) << "killed at stop " << stop;
        EXPECT_EQ(t.names(), files) << "killed at stop " << stop;
        EXPECT_TRUE(t.journals().empty()) << "killed at stop " << stop;
    }
    return r;
}

TEST_F(KillSaveTest, SaveInPlaceLeavesTheOldOrNewPageOrATornOneThatTheNextLookPutsBack)
{
    spit("pic.scr", old_text);
    fs::create_hard_link("pic.scr", "other.scr");
    tin_place r = kill_in_place(*this, "pic.scr", "other.scr", false, {"pic.scr", "other.scr"});
    EXPECT_GT(r.kills, 20);
    EXPECT_GT(r.torn, 0) << "no kill tore the file: the test sees nothing";
    EXPECT_GT(r.reported, r.torn) << "kills before and after the rewrite are said too";
    EXPECT_EQ(r.beside, 0) << "a journal beside the file, though there is a state folder";
}

// Without a state folder the journal is beside the file, and found through
// its other name there too.
TEST_F(KillSaveTest, SaveInPlaceWithoutAStateFolderKeepsItsJournalBesideTheFile)
{
    no_state_folder();
    spit("pic.scr", old_text);
    fs::create_hard_link("pic.scr", "other.scr");
    tin_place r = kill_in_place(*this, "pic.scr", "other.scr", false, {"pic.scr", "other.scr"});
    EXPECT_GT(r.torn, 0) << "no kill tore the file: the test sees nothing";
    EXPECT_GT(r.beside, r.torn);
}

// A file in a folder that others may write in (with the sticky bit, as /tmp)
// keeps its journal in the user's state folder only.
TEST_F(KillSaveTest, SaveInASharedFolderKeepsItsJournalInTheStateFolderOnly)
{
    ASSERT_EQ(chmod(".", 01777), 0);
    spit("pic.scr", old_text);
    fs::create_hard_link("pic.scr", "other.scr");
    tin_place r = kill_in_place(*this, "pic.scr", "other.scr", false, {"pic.scr", "other.scr"});
    EXPECT_GT(r.torn, 0) << "no kill tore the file: the test sees nothing";
    EXPECT_EQ(r.beside, 0);
}

// The file and the state folder are the ordinary user's, who may not write
// in the file's folder.
TEST_F(KillSaveTest, SaveInAFolderThatMayNotBeWrittenKeepsItsJournalInTheStateFolder)
{
    fs::create_directory("ro");
    spit("ro/p.scr", old_text);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("ro/p.scr", 65534, 65534), 0);
        give_state_to(65534);
    }
    ASSERT_EQ(chmod("ro", 0555), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    tin_place r = kill_in_place(*this, "ro/p.scr", "ro/p.scr", true, {"ro"});
    EXPECT_EQ(names_in("ro"), std::set<std::string>{"p.scr"});
    ASSERT_EQ(chmod("ro", 0755), 0);
    EXPECT_GT(r.kills, 20);
    EXPECT_GT(r.torn, 0) << "no kill tore the file: the test sees nothing";
    EXPECT_EQ(r.beside, 0);
}

// The recovery of a torn file, killed at every system call in its turn: the
// file stays torn with its journal, or is the old page with none, and the
// look after it finishes the job.
TEST_F(KillSaveTest, RecoveryKilledAnywhereIsFinishedByTheNextOne)
{
    spit("pic.scr", old_text);
    fs::create_hard_link("pic.scr", "other.scr");
    // A save killed at the first stop that leaves the file torn.
    int tearing = 0;
    for (int stop = 1; stop < 2000 && !tearing; stop++) {
        spit("pic.scr", old_text);
        ASSERT_FALSE(save_killed_at("pic.scr", new_page, stop)) << "no stop tore the file";
        std::string text = slurp("pic.scr");
        if (text != old_text && text != new_text)
            tearing = stop;
        else
            sys_recover_file("pic.scr", sys_recover_old);
    }
    ASSERT_GT(tearing, 0);
    sys_recover_file("pic.scr", sys_recover_old);  // each save below starts as that one did
    int kills = 0;
    for (int stop = 1;; stop++) {
        ASSERT_LT(stop, 1000) << "the recovery never ends";
        spit("pic.scr", old_text);
        ASSERT_FALSE(save_killed_at("pic.scr", new_page, tearing));
        ASSERT_EQ(journals().size(), 1u);
        bool ended = killed_at([] { sys_recover_file("other.scr", sys_recover_old); }, stop);
        std::string text = slurp("pic.scr");
        if (ended) {
            EXPECT_TRUE(text == old_text);
            EXPECT_TRUE(journals().empty());
            break;
        }
        kills++;
        EXPECT_TRUE(text == old_text || !journals().empty()) << "torn without a journal, killed at stop " << stop;
        int found = sys_recover_file("pic.scr", sys_recover_old);
        EXPECT_TRUE(slurp("pic.scr") == old_text) << "killed at stop " << stop;
        EXPECT_TRUE(found == sys_recover_restored || found == sys_recover_undone || found == sys_recover_none)
            << found;
        EXPECT_TRUE(journals().empty()) << "killed at stop " << stop;
    }
    EXPECT_GT(kills, 5);
}

}  // namespace

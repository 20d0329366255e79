// A save killed by SIGKILL at every system call it makes: the child that
// saves is traced and stopped at each system call's entry and exit in turn,
// and killed there. Wherever it dies, the target holds the whole old page or
// the whole new one, and nothing else is left for good: the new file has no
// name while it is written, and what a save killed in the moment between
// naming it and the rename leaves is removed by the next save of the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "pagefile.h"
#include "tempdir.h"

namespace {

void fill(tpage& page, int sym, int attr)
{
    for (auto& row : page)
        for (auto& cell : row)
            cell = tsym{static_cast<uint8_t>(sym), attr};
}

// Saves page to name in a traced child and kills it at its stop-th system
// call stop (entry or exit), counted from the save's start; true if the save
// ended first, without being killed.
bool save_killed_at(const char* name, const tpage& page, int stop)
{
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        SavePageToFile(name, page);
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

using KillSaveTest = TempDirTest;

TEST_F(KillSaveTest, TargetIsTheWholeOldOrNewPageWhereverTheSaveDies)
{
    tpage old_page, new_page;
    fill(old_page, 176, 7);
    fill(new_page, 219, -123456);  // a longer text: the save writes more than one chunk
    ASSERT_TRUE(SavePageToFile("new.scr", new_page));
    ASSERT_TRUE(SavePageToFile("pic.scr", old_page));
    const std::string old_text = slurp("pic.scr");
    const std::string new_text = slurp("new.scr");
    ASSERT_TRUE(std::filesystem::remove("new.scr"));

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

}  // namespace

// Saves in place and their journals in tests: a fixture with a state folder
// of its own, and what a save in place that was cut off midway leaves, made
// by hand: the file torn (the new bytes up to a cut, the old ones after it)
// and the journal of its rewrite, where the next look at the file finds it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "journal.h"
#include "tempdir.h"

// The files of a folder (none if it is not there).
inline std::set<std::string> names_in(const std::filesystem::path& dir)
{
    std::set<std::string> s;
    if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            s.insert(e.path().filename().string());
    return s;
}

// Tests whose saves in place keep journals: $XDG_STATE_HOME is a folder of
// their own beside the test's, which an ordinary user may write too.
struct StateDirTest : TempDirTest {
    std::filesystem::path state;

    void SetUp() override
    {
        TempDirTest::SetUp();
        state = dir.string() + ".state";
        std::filesystem::create_directory(state);
        std::filesystem::permissions(state, std::filesystem::perms::all);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(state);
        TempDirTest::TearDown();
    }

    // The journals in the state folder.
    std::set<std::string> journals() const { return names_in(state / "dweller"); }
};

// The journal beside a file of the working directory.
inline std::string journal_beside(const std::string& name)
{
    return "." + name + ".journal";
}

// The journal of the file name in the state folder ($XDG_STATE_HOME, which
// the test sets), named for the file's device and inode.
inline std::string journal_in_state(const std::string& name)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return "";
    return std::string(std::getenv("XDG_STATE_HOME")) + "/dweller/" +
           std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".journal";
}

// The text of the journal of a rewrite of the file name from old_text to
// new_text.
inline std::string journal_text(const std::string& name, const std::string& old_text, const std::string& new_text)
{
    struct stat st;
    stat(name.c_str(), &st);
    return journal_head(st.st_dev, st.st_ino, old_text, new_text.data(), new_text.size()) + old_text + new_text;
}

// The file name as a rewrite from old_text to new_text left it when it was cut
// off after its first cut bytes, with its journal at journal. The file keeps
// its inode, as a rewrite in place does.
inline void make_torn(const std::string& name, const std::string& journal, const std::string& old_text,
                      const std::string& new_text, size_t cut)
{
    spit(name, old_text);
    std::filesystem::path folder = std::filesystem::path(journal).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder);
    spit(journal, journal_text(name, old_text, new_text));
    std::string torn = new_text.substr(0, cut);
    if (cut < old_text.size())
        torn += old_text.substr(cut);
    spit(name, torn);
}

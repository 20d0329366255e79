// Saves in place and their journals in tests: a fixture with a state folder
// of its own, and what a save in place that was cut off midway leaves, made
// by hand: the file torn (the new bytes up to a cut, the old ones after it)
// and the journal of its rewrite, where the next look at the file finds it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
// their own beside the test's, the user's alone (give_state_to hands it to
// another user).
struct StateDirTest : TempDirTest {
    std::filesystem::path state;
    std::string home;

    void SetUp() override
    {
        TempDirTest::SetUp();
        state = dir.string() + ".state";
        std::filesystem::create_directory(state);
        std::filesystem::permissions(state, std::filesystem::perms::owner_all);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        home = std::getenv("HOME") ? std::getenv("HOME") : "";
    }

    void TearDown() override
    {
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", home.c_str(), 1);
        std::filesystem::remove_all(state);
        TempDirTest::TearDown();
    }

    // From now on the user has no state folder.
    void no_state_folder() const
    {
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", "", 1);
    }

    // The journals in the state folder.
    std::set<std::string> journals() const { return names_in(state / "dweller"); }

    // Makes the state folder the user uid's own.
    void give_state_to(uid_t uid) const { ASSERT_EQ(chown(state.c_str(), uid, uid), 0); }
};

// The name of the journal of the file name: for its device and inode, in
// the folder given (the state folder's dweller/), or beside the file.
inline std::string journal_name(const std::string& name, const std::string& folder = "")
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return "";
    std::string id = std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                     std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".journal";
    if (!folder.empty())
        return folder + "/" + id;
    size_t slash = name.rfind('/');
    return name.substr(0, slash + 1) + ".dweller-" + id;
}

// The journal beside a file.
inline std::string journal_beside(const std::string& name)
{
    return journal_name(name);
}

// The journal of the file name in the state folder ($XDG_STATE_HOME, which
// the test sets).
inline std::string journal_in_state(const std::string& name)
{
    return journal_name(name, std::string(std::getenv("XDG_STATE_HOME")) + "/dweller");
}

// The text of the journal of a rewrite of the file name, as it is now, from
// old_text to new_text.
inline std::string journal_text(const std::string& name, const std::string& old_text, const std::string& new_text)
{
    struct stat st;
    stat(name.c_str(), &st);
    uint64_t changed = static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_ctim.tv_nsec);
    return journal_head(st.st_dev, st.st_ino, changed, old_text, new_text.data(), new_text.size()) + old_text +
           new_text;
}

// The file name as a rewrite from old_text to new_text left it when it was cut
// off after its first cut bytes, with its journal beside it or in the state
// folder (made if need be, the user's alone); the journal's path. The file
// keeps its inode, as a rewrite in place does.
inline std::string make_torn(const std::string& name, bool beside, const std::string& old_text,
                             const std::string& new_text, size_t cut)
{
    spit(name, old_text);
    std::string journal = beside ? journal_beside(name) : journal_in_state(name);
    std::filesystem::path folder = std::filesystem::path(journal).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    spit(journal, journal_text(name, old_text, new_text));
    std::filesystem::permissions(journal, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string torn = new_text.substr(0, cut);
    if (cut < old_text.size())
        torn += old_text.substr(cut);
    spit(name, torn);
    return journal;
}

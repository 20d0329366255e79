// A replay's files: with saves kept (dweller-replay without --write-files),
// the editor's saves go to an overlay in memory that later loads in the run
// see, the disk is never written, and a save the disk would refuse at once
// fails as it would have.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "dump.h"
#include "keys.h"
#include "overlay.h"
#include "tempdir.h"
#include "vscreen.h"

namespace {

namespace fs = std::filesystem;

const std::string enter(1, static_cast<char>(key_enter));
const std::string esc(1, static_cast<char>(key_escape));
const std::string right{static_cast<char>(key_extended), static_cast<char>(key_right)};

// From the main menu: open name in the editor, paste the cursor cell one step
// to the right, save and leave.
const std::string paste_and_save = "e1p.scr" + enter + right + "v" + esc;
// ... and open it again: the editor shows what it loads.
const std::string open_again = "e1p.scr" + enter;

struct ReplayFiles : TempDirTest {
    void TearDown() override
    {
        vt_keep_saves(false);
        TempDirTest::TearDown();
    }
};

TEST_F(ReplayFiles, KeptSavesChangeNoFileAndLaterLoadsSeeThem)
{
    // What the program itself writes, for comparison.
    EXPECT_EQ(run_program(keys_typed({}, paste_and_save + esc)), "exit 0");
    std::string written = slurp("p.scr");
    ASSERT_FALSE(written.empty());

    for (bool existing : {false, true}) {
        fs::remove("p.scr");
        std::string old;
        if (existing) {
            // A blank page saved by the program.
            vt_keep_saves(false);
            EXPECT_EQ(run_program(keys_typed({}, "e1p.scr" + enter + esc + esc)), "exit 0");
            old = slurp("p.scr");
        }
        vt_keep_saves(true);
        EXPECT_EQ(run_program(keys_typed({}, paste_and_save + open_again)), "keys") << existing;
        EXPECT_EQ(glyph_at(1, 0), 42) << existing;  // the pasted cell, loaded from the overlay
        EXPECT_EQ(attr_at(1, 0), 52) << existing;
        ASSERT_NE(vt_saved("p.scr"), nullptr);
        EXPECT_EQ(*vt_saved("p.scr"), written);
        EXPECT_EQ(names(), existing ? std::set<std::string>{"p.scr"} : std::set<std::string>{}) << existing;
        EXPECT_EQ(slurp("p.scr"), old) << existing;
    }

    // A new run starts from the disk again.
    run_program(keys_typed({}, ""));
    EXPECT_EQ(vt_saved("p.scr"), nullptr);
}

tsym opening_cell;

void look_at_opening(long long, int ms)
{
    if (ms == 1000)
        opening_cell = screen.cells[0][1];
}

// The opening page of a game is looked for through the same calls: a 1.scr
// that the replay saved is the one its next game opens with.
TEST_F(ReplayFiles, AnOpeningPageSavedInTheReplayIsTheOneShown)
{
    vt_keep_saves(true);
    vt_on_sleep(look_at_opening);
    opening_cell = tsym{0, 0};
    std::string keys = "e11.scr" + enter + right + "v" + esc + "1";
    run_program(keys_typed({}, keys), 1);
    vt_on_sleep(nullptr);
    EXPECT_EQ(opening_cell.sym, 42);
    EXPECT_EQ(opening_cell.attr, 52);
    EXPECT_TRUE(names().empty());
}

// The failure screen of a save into a folder or a folder that is not there is
// the program's own, and nothing is kept.
TEST_F(ReplayFiles, SavesTheDiskWouldRefuseFailAsTheyWould)
{
    fs::create_directory("sub");
    for (const char* name : {"sub", "nodir/p.scr"}) {
        std::string keys = std::string("e1") + name + enter + "v" + esc;
        vt_keep_saves(false);
        run_program(keys_typed({}, keys));
        std::string expected = screen_text();
        vt_keep_saves(true);
        run_program(keys_typed({}, keys));
        EXPECT_EQ(screen_text(), expected) << name;
        EXPECT_EQ(vt_saved(name), nullptr) << name;
    }
    EXPECT_EQ(names(), std::set<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty("sub"));
}

}  // namespace

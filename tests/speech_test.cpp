// The screen in words: the program run on scripted keys, and what a listener
// asking at every present is told, scene by scene.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "pagefile.h"
#include "speech.h"
#include "torn.h"
#include "vscreen.h"

namespace {

// What the listener was told, and whether a page was being edited then.
struct ttold {
    std::string words;
    bool editing;

    bool operator==(const ttold&) const = default;
};

void PrintTo(const ttold& t, std::ostream* out)
{
    *out << '"' << t.words << '"' << (t.editing ? " (editing)" : "");
}

struct {
    tlistener listener;
    std::vector<ttold> told;
    std::vector<long long> when;  // the virtual clock of each
} heard;

// Asks at every present, as often as any console could.
void listen(long long ms)
{
    std::string words = speech_next(heard.listener, screen, ms);
    if (!words.empty()) {
        heard.told.push_back({words, speech_editing(heard.listener)});
        heard.when.push_back(ms);
    }
}

std::string codes(std::initializer_list<int> keys)
{
    std::string s;
    for (int k : keys)
        s += static_cast<char>(k);
    return s;
}

// Typed keys a tenth of a second apart from ms on, so that each is waited
// for, and each wait presents the screen.
std::vector<vt_key> slowly(const std::string& typed, long long ms = 100)
{
    std::vector<vt_key> keys;
    for (unsigned char c : typed)
        keys.push_back({ms += 100, c});
    return keys;
}

const std::string esc = codes({key_escape});
const std::string enter = codes({key_enter});
const std::string right = codes({key_extended, key_right});

const ttold main_menu = {"Main menu: 1 - New game, e - Graphic editor, Esc - exit", false};
const ttold editor_menu = {"Editor menu: 1 - Open File, Esc - Exit, h - help", false};
const ttold prompt = {"Input File Name (e - return to menu): type the name, then Enter", false};

ttold editing(const std::string& title)
{
    return {"Editing the page: the arrow keys move, h help, Esc saves and leaves. " + title, true};
}

struct SpeechTest : StateDirTest {
    void SetUp() override
    {
        StateDirTest::SetUp();
        vt_on_present(listen);
    }
    void TearDown() override
    {
        vt_on_present(nullptr);
        StateDirTest::TearDown();
    }

    // What was told to a new listener in a run of the program on keys.
    std::vector<ttold> told(const std::vector<vt_key>& keys, long long until_ms = 3600000)
    {
        heard.listener = {};
        heard.told.clear();
        heard.when.clear();
        run_program(keys, until_ms);
        return heard.told;
    }
    std::vector<ttold> told(const std::string& typed) { return told(slowly(typed)); }
};

// Each screen of the menu and the editor, said when it comes; within the
// editing of a page only the cursor's place, and the number asked for.
TEST_F(SpeechTest, TheMenusPromptsAndEditingAreSaid)
{
    std::string too_long(40, 'n');
    const struct {
        const char* what;
        std::string typed;
        std::vector<ttold> told;
    } cases[] = {
        {"the menu", esc, {main_menu}},
        {"a page edited and saved",
         "e1t.scr" + enter + right + "s1" + enter + esc + esc,
         {main_menu, editor_menu, prompt, editing("X:0 Y:0 attr:52 s:* "), {"X:1 Y:0 attr:52 s:* ", true},
          {"Type the number, then Enter", true}, editing("X:1 Y:0 attr:52 s:\u263A "), main_menu}},
        {"a name too long",
         "e1" + too_long + enter,
         {main_menu, editor_menu, prompt,
          {"File name too long (at most 31 characters). Input File Name (e - return to menu): type the name, then "
           "Enter",
           false}}},
        {"the help page from the editor's menu",
         "ehxy" + esc + esc,
         {main_menu, editor_menu,
          {"Editor help: UP, DOWN, LEFT, RIGHT - move cursor. c - copy current cell to cursor. v - paste cursor to "
           "current position. s - input new cursor symbol code (See ASCII table in internet). a - set new number of "
           "color attribute (16*BACKGROUND)+FOREGROUND. h - show this help page. Esc - exit and save current file. "
           "press any key to return",
           true},
          {"Press any key to continue", false}, editor_menu, main_menu}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(told(c.typed), c.told) << c.what;
}

// The editor's messages over the page are said as they read, whole, though
// they are broken between words over the last rows.
TEST_F(SpeechTest, TheEditorsMessagesAreSaidWhole)
{
    std::filesystem::create_directory("sub");
    EXPECT_EQ(told("e1sub" + enter + "v" + esc + "x"),
              (std::vector<ttold>{main_menu, editor_menu, prompt, editing("X:0 Y:0 attr:52 s:* "),
                                  {"Cannot save sub: Is a directory. Esc - leave without saving, any other key - back "
                                   "to editing",
                                   true},
                                  editing("X:0 Y:0 attr:52 s:* ")}));

    spit("list", "milk\neggs\n");
    EXPECT_EQ(told("e1list" + enter + esc),
              (std::vector<ttold>{main_menu, editor_menu, prompt, editing("X:0 Y:0 attr:52 s:* "),
                                  {"list is not a page file; saving replaces what it holds. y - save over it, Esc - "
                                   "leave without saving, any other key - back to editing",
                                   true}}));

    tpage old_page, new_page;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            old_page[y][x] = tsym{'o', 7};
            new_page[y][x] = tsym{'n', 7};
        }
    make_torn("pic.scr", true, PageFileText(old_page), PageFileText(new_page), 5000);
    EXPECT_EQ(told("e1pic.scr" + enter + "o"),
              (std::vector<ttold>{main_menu, editor_menu, prompt,
                                  {"A save of pic.scr was cut off midway: the file holds part of the old page and "
                                   "part of the new. o - put the old page back, n - put the new page in, any other "
                                   "key - leave it as it is",
                                   false},
                                  editing("X:0 Y:0 attr:52 s:* ")}));
}

// The golden game's moves (tests/golden/game.keys), from start on: they
// pick up the first gold at tick 17.
std::vector<vt_key> golden_game(long long start)
{
    std::vector<vt_key> keys;
    for (vt_key key : std::vector<vt_key>{{0, '1'}, {1000, 224}, {1050, 77}, {1300, 77}, {1550, 80}, {1750, 224}, {1800, 80}})
        keys.push_back({start + key.ms, key.code});
    return keys;
}

// Arrow keys from ms on, 300 ms apart: each a step of the game's.
void walk(std::vector<vt_key>& keys, long long ms, int arrow, int n)
{
    for (int i = 0; i < n; i++) {
        keys.push_back({ms + 300 * i, key_extended});
        keys.push_back({ms + 300 * i, arrow});
    }
}

// A game by ear: its start with the gold and what is in sight, after each
// step where the dweller is and what is near, the gold as it changes, and
// its end, Game Over with the gold; the clocks never. The editor's title,
// which stays on after it, is not taken for the editor's.
TEST_F(SpeechTest, AGameIsSaidStepByStep)
{
    // First the editor, whose title stays on; then the game left alone
    // after its moves until it is lost.
    std::vector<vt_key> keys = slowly("e1t.scr" + enter + esc);
    for (vt_key key : golden_game(keys.back().ms + 100))
        keys.push_back(key);
    const std::vector<ttold> said = told(keys);
    ASSERT_GE(said.size(), 12u);
    EXPECT_EQ(std::vector<ttold>(said.begin(), said.begin() + 5),
              (std::vector<ttold>{main_menu, editor_menu, prompt, editing("X:0 Y:0 attr:52 s:* "), main_menu}));
    EXPECT_EQ(std::vector<ttold>(said.begin() + 5, said.begin() + 10),
              (std::vector<ttold>{
                  {"A new game: the arrow keys walk, Esc goes back to the menu. Gold: 0. column 1, row 1; gold 2 right, "
                   "2 down; salamander 54 right, 21 down",
                   false},
                  {"column 2, row 1; gold 1 right, 2 down; salamander 52 right, 21 down", false},
                  {"column 3, row 1; gold 2 down; salamander 51 right, 21 down", false},
                  {"column 3, row 2; gold 1 down; salamander 52 right, 20 down", false},
                  {"Gold: 1. column 3, row 3; salamander 52 right, 19 down", false},
              }));
    EXPECT_EQ(said[said.size() - 2], (ttold{"Game Over. Gold: 1", false}));
    EXPECT_EQ(said.back(), main_menu);
    // Left alone, only what is in sight is said as it changes, the nearest
    // of each kind and how many there are, a second apart at least.
    for (size_t i = 10; i + 2 < said.size(); i++) {
        EXPECT_EQ(said[i].words.find("column"), std::string::npos) << said[i].words;
        EXPECT_NE(said[i].words.find("salamander"), std::string::npos) << said[i].words;
        EXPECT_GE(heard.when[i] - heard.when[i - 1], 1000) << said[i].words;
    }
    EXPECT_NE(said[12].words.find(", nearest of "), std::string::npos) << said[12].words;
    for (const ttold& t : said)
        EXPECT_EQ(t.words.find("time"), std::string::npos) << "a clock said: " << t.words;
}

// A listener who plays otherwise hears the game's start, its gold as it
// changes and its end, and nothing of the map.
TEST_F(SpeechTest, NotByEarOnlyTheGoldIsSaid)
{
    heard.listener = {};
    heard.listener.by_ear = false;
    heard.told.clear();
    run_program(golden_game(100));
    EXPECT_EQ(heard.told, (std::vector<ttold>{
                              main_menu,
                              {"A new game: the arrow keys walk, Esc goes back to the menu. Gold: 0", false},
                              {"Gold: 1", false},
                              {"Game Over. Gold: 1", false},
                              main_menu,
                          }));
}

// What stands ahead after a step: the border's wall, the river's water;
// and the whole screen when asked, the clocks with it, and every way
// blocked.
TEST_F(SpeechTest, WhatIsAheadAndTheWholeScreenAreSaid)
{
    std::vector<vt_key> keys = {{100, '1'}};
    walk(keys, 1200, key_right, 1);
    walk(keys, 1500, key_left, 1);
    walk(keys, 1800, key_right, 11);
    const std::vector<ttold> said = told(keys, keys.back().ms + 200);
    ASSERT_GE(said.size(), 14u);
    EXPECT_EQ(said[3].words.substr(0, 33), "column 1, row 1, wall ahead; gold") << said[2].words;
    EXPECT_EQ(said.back().words.substr(0, 35), "column 12, row 1, water ahead; gold") << said.back().words;

    heard.listener.scene = scene_game;
    const std::string full = speech_full(heard.listener, screen);
    EXPECT_EQ(full, "Gold: 0, ctime: 9900, gtime: 9900. column 12, row 1; wall up, water right. gold 4 right, 5 down, "
                    "and 2 right, 8 down, and 9 left, 2 down, and 41 right, 10 down; salamander 31 right, 7 down, and 35 "
                    "right, 15 down, and 42 right, 21 down");
    EXPECT_STREQ(speech_next(heard.listener, screen, heard.when.back() + 5000), "")
        << "what was said in full is not said again";

    // Any other scene in full is its words.
    run_program({});
    tlistener l;
    EXPECT_STREQ(speech_full(l, screen), main_menu.words.c_str());
    EXPECT_STREQ(speech_next(l, screen, 0), main_menu.words.c_str());
}

// Asked again with nothing changed, nothing is said; a screen is said from
// what shows, whatever came before it.
TEST_F(SpeechTest, NothingChangedIsNothingSaid)
{
    run_program({});
    tlistener l;
    EXPECT_STREQ(speech_next(l, screen, 0), main_menu.words.c_str());
    EXPECT_STREQ(speech_next(l, screen, 5000), "");
    EXPECT_FALSE(speech_editing(l));
}

}  // namespace

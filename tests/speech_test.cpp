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
} heard;

// Asks at every present, as often as any console could.
void listen(long long)
{
    std::string words = speech_next(heard.listener, screen);
    if (!words.empty())
        heard.told.push_back({words, speech_editing(heard.listener)});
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
    std::vector<ttold> told(const std::vector<vt_key>& keys)
    {
        heard.listener = {};
        heard.told.clear();
        run_program(keys);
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

// A game: its start with the status panel, each change of the gold, and its
// end, Game Over with the panel as it stands. The editor's title, which
// stays on after it, is not taken for the editor's.
TEST_F(SpeechTest, AGameItsGoldAndItsEndAreSaid)
{
    // First the editor, whose title stays on. Then the golden game's moves
    // (tests/golden/game.keys), which pick up gold at tick 17, and the game
    // left alone until it is lost.
    std::vector<vt_key> keys = slowly("e1t.scr" + enter + esc);
    const long long start = keys.back().ms + 100;
    for (vt_key key : std::vector<vt_key>{{0, '1'}, {1000, 224}, {1050, 77}, {1300, 77}, {1550, 80}, {1750, 224}, {1800, 80}})
        keys.push_back({start + key.ms, key.code});
    const std::vector<ttold> said = told(keys);
    ASSERT_EQ(said.size(), 9u);
    EXPECT_EQ(std::vector<ttold>(said.begin(), said.begin() + 5),
              (std::vector<ttold>{main_menu, editor_menu, prompt, editing("X:0 Y:0 attr:52 s:* "), main_menu}));
    EXPECT_EQ(said[5], (ttold{"A new game: the arrow keys walk, Esc goes back to the menu. Gold: 0, ctime: 0, gtime: 200",
                             false}));
    EXPECT_EQ(said[6], (ttold{"Gold: 1", false}));
    EXPECT_EQ(said[7], (ttold{"Game Over. Gold: 1, ctime: 2500, gtime: 41700", false}));
    EXPECT_EQ(said[8], main_menu);
}

// Asked again with nothing changed, nothing is said; a screen is said from
// what shows, whatever came before it.
TEST_F(SpeechTest, NothingChangedIsNothingSaid)
{
    run_program({});
    tlistener l;
    EXPECT_STREQ(speech_next(l, screen), main_menu.words.c_str());
    EXPECT_STREQ(speech_next(l, screen), "");
    EXPECT_FALSE(speech_editing(l));
}

}  // namespace

// The page editor on scripted keys: what it shows, the title it sets and the
// files it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

#include "dump.h"
#include "editor.h"
#include "pagefile.h"
#include "tempdir.h"
#include "torn.h"
#include "vscreen.h"

namespace {

namespace fs = std::filesystem;

// Key codes as the bytes of a typed script.
std::string codes(std::initializer_list<int> keys)
{
    std::string s;
    for (int k : keys)
        s += static_cast<char>(k);
    return s;
}

const std::string esc = codes({key_escape});
const std::string enter = codes({key_enter});
const std::string up = codes({key_extended, key_up});
const std::string down = codes({key_extended, key_down});
const std::string left = codes({key_extended, key_left});
const std::string right = codes({key_extended, key_right});

// The exact text of a page whose cells are all glyph 0 and attribute 0.
std::string zeros_file()
{
    std::string line = "0";
    for (int i = 1; i < 2 * screenw; i++)
        line += "\t0";
    std::string s;
    for (int y = 0; y < screenh; y++)
        s += line + (y < screenh - 1 ? "\n" : "");
    return s;
}

std::string edit(const std::string& script)
{
    return run_with(keys_typed({}, script), pages);
}

std::string title_for(int x, int y, int attr, int sym)
{
    std::string t = "X:" + std::to_string(x) + " Y:" + std::to_string(y) + " attr:" + std::to_string(attr) + " s:";
    if (sym)
        t += std::string(1, static_cast<char>(sym)) + " ";
    return t;
}

tsym file_cell(const std::string& name, int x, int y)
{
    tpage page;
    LoadFileToPage(name.c_str(), page);
    return page[y][x];
}

using EditorTest = TempDirTest;

TEST_F(EditorTest, MenuShowsItsThreeLines)
{
    EXPECT_EQ(edit(""), "keys");
    EXPECT_EQ(row(4), "    1 - Open File");
    EXPECT_EQ(row(5), "    Esc - Exit");
    EXPECT_EQ(row(6), "    h - help");
    EXPECT_EQ(attr_at(4, 4), 7);
    EXPECT_FALSE(screen.cursor_visible);
}

TEST_F(EditorTest, EscapeInTheMenuSavesNothing)
{
    EXPECT_EQ(edit("x" + esc), "exit 0");
    EXPECT_EQ(row(4), "    1 - Open File");
    EXPECT_TRUE(names().empty());
}

TEST_F(EditorTest, NewNameShowsABlankPageAndEscapeWritesZeros)
{
    EXPECT_EQ(edit("1new.scr" + enter), "keys");
    EXPECT_EQ(row(4), "");  // the prompt is gone under the blank page
    EXPECT_EQ(glyph_at(0, 0), 42);
    EXPECT_EQ(attr_at(0, 0), 52);
    EXPECT_EQ(glyph_at(1, 0), 0);
    EXPECT_EQ(attr_at(1, 0), 0);
    EXPECT_EQ(glyph_at(79, 24), 0);
    EXPECT_EQ(attr_at(79, 24), 0);
    EXPECT_STREQ(screen.title, "X:0 Y:0 attr:52 s:* ");
    EXPECT_TRUE(names().empty());

    EXPECT_EQ(edit("1new.scr" + enter + esc), "exit 0");
    EXPECT_EQ(slurp("new.scr"), zeros_file());
    EXPECT_EQ(names(), std::set<std::string>{"new.scr"});
    EXPECT_EQ(glyph_at(1, 0), 'w');
    EXPECT_EQ(attr_at(1, 0), 7);
}

TEST_F(EditorTest, ThePromptEchoesTheName)
{
    EXPECT_EQ(edit("1ab" + std::string("\b") + "c"), "keys");  // the script ends mid-line
    EXPECT_EQ(row(4), "    Input File Name (e - return to menu)ac");
    EXPECT_TRUE(names().empty());
}

TEST_F(EditorTest, ExistingFileIsShownAndWrittenBackByteForByte)
{
    tpage page;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            page[y][x] = tsym{static_cast<uint8_t>(x + y * 9), (x * 31 + y) % 257 - 1};
    ASSERT_TRUE(SavePageToFile("pic.scr", page));
    std::string before = slurp("pic.scr");

    EXPECT_EQ(edit("1pic.scr" + enter), "keys");
    EXPECT_EQ(glyph_at(5, 3), page[3][5].sym);
    EXPECT_EQ(attr_at(5, 3), page[3][5].attr & 0xFFFF);
    EXPECT_EQ(edit("1pic.scr" + enter + esc), "exit 0");
    EXPECT_EQ(slurp("pic.scr"), before);
}

TEST_F(EditorTest, CopyMoveAndPaste)
{
    tpage page = {};
    page[2][3] = tsym{65, 30};
    ASSERT_TRUE(SavePageToFile("cp.scr", page));
    std::string keys = "1cp.scr" + enter + right + right + right + down + down + "c" + right + "v";

    EXPECT_EQ(edit(keys), "keys");
    EXPECT_STREQ(screen.title, "X:4 Y:2 attr:30 s:A ");
    EXPECT_EQ(glyph_at(4, 2), 65);
    EXPECT_EQ(attr_at(4, 2), 30);

    EXPECT_EQ(edit(keys + esc), "exit 0");
    tsym pasted = file_cell("cp.scr", 4, 2);
    EXPECT_EQ(pasted.sym, 65);
    EXPECT_EQ(pasted.attr, 30);
    tsym source = file_cell("cp.scr", 3, 2);
    EXPECT_EQ(source.sym, 65);
    EXPECT_EQ(file_cell("cp.scr", 5, 2).sym, 0);
}

TEST_F(EditorTest, CursorStaysOnThePage)
{
    std::string keys = "1m.scr" + enter;
    for (int i = 0; i < 30; i++)
        keys += down;
    for (int i = 0; i < 90; i++)
        keys += right;
    EXPECT_EQ(edit(keys), "keys");
    EXPECT_STREQ(screen.title, "X:79 Y:24 attr:52 s:* ");
    EXPECT_EQ(glyph_at(79, 24), 42);

    // Capital H, P, K and M are the arrows' codes; C, V, S and A do nothing.
    EXPECT_EQ(edit("1m.scr" + enter + "PPMMMKHCVSA"), "keys");
    EXPECT_STREQ(screen.title, "X:2 Y:1 attr:52 s:* ");
    EXPECT_EQ(edit("1m.scr" + enter + up + left + up + left), "keys");
    EXPECT_STREQ(screen.title, "X:0 Y:0 attr:52 s:* ");
    EXPECT_TRUE(names().empty());
}

// s and a set the cursor's glyph and attribute; v then puts the cursor cell
// at (0, 0), so the file shows what the cursor carried.
TEST_F(EditorTest, GlyphAndAttributeKeys)
{
    struct {
        std::string keys;
        int sym;
        int attr;
    } cases[] = {
        {"s254\r", 254, 52},
        {"s255\r", 42, 52},
        {"s-1\r", 42, 52},
        {"s0\r", 0, 52},
        {"sabc\r", 42, 52},
        {"sabc\rs66\r", 66, 52},
        {"s\r\r 65\r", 65, 52},
        {"a30\r", 42, 30},
        {"a254\r", 42, 254},
        {"a255\r", 42, 52},
        {"a-1\r", 42, 52},
        {"a0\r", 42, 0},
        {"aabc\ra7\r", 42, 7},
        {"s99999999999\r", 42, 52},
        // What follows a number stays for the next read, as on a stream.
        {"s65 30\ra", 65, 30},
    };
    for (const auto& c : cases) {
        fs::remove("n.scr");
        EXPECT_EQ(edit("1n.scr" + enter + c.keys + "v" + esc), "exit 0") << c.keys;
        EXPECT_EQ(screen.title, title_for(0, 0, c.attr, c.sym)) << c.keys;
        tsym cell = file_cell("n.scr", 0, 0);
        EXPECT_EQ(cell.sym, c.sym) << c.keys;
        EXPECT_EQ(cell.attr, c.attr) << c.keys;
        EXPECT_FALSE(screen.cursor_visible) << c.keys;
    }
}

TEST_F(EditorTest, NumberIsEchoedBesideTheCursorWithTheCursorShown)
{
    EXPECT_EQ(edit("1n.scr" + enter + right + "s25"), "keys");  // the script ends mid-number
    EXPECT_EQ(glyph_at(1, 0), 42);
    EXPECT_EQ(glyph_at(2, 0), '2');
    EXPECT_EQ(glyph_at(3, 0), '5');
    EXPECT_TRUE(names().empty());
}

TEST_F(EditorTest, HelpPageFromEditingTakesTwoKeys)
{
    const char* lines[] = {
        "UP, DOWN, LEFT, RIGHT - move cursor",
        "c - copy current cell to cursor",
        "v - paste cursor to current position",
        "s - input new cursor symbol code (See ASCII table in internet)",
        "a - set new number of color attribute (16*BACKGROUND)+FOREGROUND",
        "h - show this help page",
        "Esc - exit and save current file",
    };
    EXPECT_EQ(edit("1n.scr" + enter + "h"), "keys");
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(row(4 + i), "    " + std::string(lines[i])) << i;
    EXPECT_EQ(screen_row(12).substr(0, 28), "    press any key to return ");
    EXPECT_EQ(attr_at(4, 12), 7);
    EXPECT_EQ(glyph_at(0, 0), 42);  // written over the page, not on a cleared screen
    EXPECT_EQ(attr_at(3, 4), 0);

    EXPECT_EQ(edit("1n.scr" + enter + "hv"), "keys");
    EXPECT_EQ(row(12), "    press any key to return Press any key to continue . . .");

    // Both keys are taken by the help page: neither v pastes anything.
    EXPECT_EQ(edit("1n.scr" + enter + right + "hvv"), "keys");
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(glyph_at(1, 0), 42);
    EXPECT_EQ(edit("1n.scr" + enter + right + "hvv" + esc), "exit 0");
    EXPECT_EQ(slurp("n.scr"), zeros_file());
}

TEST_F(EditorTest, HelpPageFromTheMenu)
{
    EXPECT_EQ(edit("h"), "keys");
    EXPECT_EQ(row(4), "    UP, DOWN, LEFT, RIGHT - move cursor");
    EXPECT_EQ(edit("hxy"), "keys");
    EXPECT_EQ(row(4), "    1 - Open File");
    EXPECT_EQ(row(12), "");
    EXPECT_EQ(edit("hxy" + esc), "exit 0");
    EXPECT_TRUE(names().empty());
}

TEST_F(EditorTest, NameEReturnsAfterSavingTheFileE)
{
    EXPECT_EQ(edit("1e" + enter), "exit 0");
    EXPECT_EQ(slurp("e"), zeros_file());
    EXPECT_EQ(row(4), "    Input File Name (e - return to menu)ew");

    tpage page = {};
    page[0][0] = tsym{7, 8};
    ASSERT_TRUE(SavePageToFile("e", page));
    std::string before = slurp("e");
    EXPECT_EQ(edit("1e" + enter), "exit 0");
    EXPECT_EQ(slurp("e"), before);
}

TEST_F(EditorTest, NameIsTheFirstWordOfItsLine)
{
    EXPECT_EQ(edit("1" + enter + "  two words" + enter + esc), "exit 0");
    EXPECT_EQ(names(), std::set<std::string>{"two"});
}

// Tab is typed as a blank: it ends the name, and is echoed as one.
TEST_F(EditorTest, TabInANameIsABlank)
{
    EXPECT_EQ(edit("1tab\tbed" + enter + esc), "exit 0");
    EXPECT_EQ(names(), std::set<std::string>{"tab"});
    EXPECT_EQ(edit("1ta\tb"), "keys");
    EXPECT_EQ(row(4), "    Input File Name (e - return to menu)ta b");
}

TEST_F(EditorTest, TooLongNameIsRefusedAndAskedAgain)
{
    std::string name31(31, 'n');
    std::string name32(32, 'n');
    EXPECT_EQ(edit("1" + name32 + enter), "keys");
    EXPECT_EQ(row(4), "    Input File Name (e - return to menu)");
    EXPECT_EQ(row(5), "    File name too long (at most 31 characters)");
    EXPECT_EQ(screen.cursor, 4 * 80 + 40);  // typing goes after the prompt
    EXPECT_TRUE(names().empty());

    EXPECT_EQ(edit("1" + name32 + enter + name31 + enter + esc), "exit 0");
    EXPECT_EQ(names(), std::set<std::string>{name31});
    EXPECT_EQ(slurp(name31), zeros_file());
}

// A script that ends while a name is awaited ends the run in that wait.
TEST_F(EditorTest, ScriptEndingAtThePromptEndsTheRunThere)
{
    EXPECT_EQ(edit("1"), "keys");
    EXPECT_EQ(row(4), "    Input File Name (e - return to menu)");
    EXPECT_TRUE(names().empty());
}

std::string failure_text(const std::string& name, const char* reason)
{
    return "Cannot save " + name + ": " + reason + ". Esc - leave without saving, any other key - back to editing";
}

// Does the screen end in text, from column 0 of a row, broken between words?
// (The page shows on after the text on its last row.)
bool shown_at_bottom(const std::string& text)
{
    for (int rows = 1; rows <= 3; rows++)
        if (bottom_words(rows).compare(0, text.size(), text) == 0)
            return true;
    return false;
}

TEST_F(EditorTest, FailedSaveKeepsTheEditsAndEscapeGivesUp)
{
    fs::create_directory("sub");
    struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {"sub", "Is a directory"},
        {"nodir/p.scr", "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string keys = "1" + c.name + enter + "v" + esc;
        std::string text = failure_text(c.name, c.reason);

        EXPECT_EQ(edit(keys), "keys") << c.name;
        EXPECT_TRUE(shown_at_bottom(text)) << c.name << ": " << bottom_words(2);
        if (c.name == "sub") {
            EXPECT_EQ(row(24), "back to editing");  // broken between words
        }
        EXPECT_EQ(attr_at(0, 24), 7) << c.name;
        EXPECT_EQ(glyph_at(1, 0), 0) << c.name;  // no "w" on the blank page

        // Back to editing: the pasted cell is still on the page.
        EXPECT_EQ(edit(keys + "x" + right), "keys") << c.name;
        EXPECT_EQ(glyph_at(0, 0), 42) << c.name;
        EXPECT_EQ(attr_at(0, 0), 52) << c.name;
        EXPECT_EQ(glyph_at(2, 0), 0) << c.name;
        EXPECT_STREQ(screen.title, "X:1 Y:0 attr:52 s:* ") << c.name;

        EXPECT_EQ(edit(keys + "x" + right + esc + esc), "exit 0") << c.name;
        EXPECT_EQ(names(), std::set<std::string>{"sub"}) << c.name;
        EXPECT_TRUE(fs::is_empty("sub")) << c.name;
    }
}

std::string question_text(const std::string& name)
{
    return name + " is not a page file; saving replaces what it holds. y - save over it, Esc - leave without "
                  "saving, any other key - back to editing";
}

bool question_shown(const std::string& name)
{
    std::string text = question_text(name);
    return shown_at_bottom(text) && attr_at(0, 24) == 7;
}

// What a save of the page read from text writes.
std::string saved_from(const std::string& text)
{
    spit("reference", text);
    tsym page[screenh][screenw];
    LoadFileToPage("reference", page);
    EXPECT_TRUE(SavePageToFile("reference", page));
    std::string saved = slurp("reference");
    fs::remove("reference");
    return saved;
}

std::string numbers(int count)
{
    std::string s = "1";
    for (int i = 1; i < count; i++)
        s += "\t1";
    return s;
}

// A file that is not a page file is saved over only after y; Esc leaves it
// exactly as it was, and any other key goes back to the page as it was.
TEST_F(EditorTest, FileThatIsNotAPageFileIsNotOverwrittenWithoutAsking)
{
    struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"text", "milk\neggs\nbread\n"},
        {"12abc", "12abc\t7"},
        {"glyph 300", "300\t7\t65\t7"},
        {"26 lines", std::string(25, '\n') + "1"},
        {"161 numbers in a line", numbers(161)},
        {"a NUL byte", std::string("65\t7\t\0\t7", 8)},
    };
    for (const auto& c : cases) {
        spit("list", c.text);
        std::string open = "1list" + enter + right + "v";
        EXPECT_EQ(edit(open + esc), "keys") << c.what;
        EXPECT_TRUE(question_shown("list")) << c.what;

        // Esc: back to the menu, the file as it was.
        EXPECT_EQ(edit(open + esc + esc), "exit 0") << c.what;
        EXPECT_EQ(slurp("list"), c.text) << c.what;
        EXPECT_EQ(names(), std::set<std::string>{"list"}) << c.what;

        // Another key: back to editing with the page and the cursor kept; Esc
        // asks again.
        EXPECT_EQ(edit(open + esc + "n"), "keys") << c.what;
        EXPECT_FALSE(question_shown("list")) << c.what;
        EXPECT_STREQ(screen.title, "X:1 Y:0 attr:52 s:* ") << c.what;
        EXPECT_EQ(glyph_at(1, 0), 42) << c.what;
        EXPECT_EQ(edit(open + esc + "n" + esc), "keys") << c.what;
        EXPECT_TRUE(question_shown("list")) << c.what;
        EXPECT_EQ(slurp("list"), c.text) << c.what;

        // y: saved as any page, with the pasted cell.
        std::string want = saved_from(c.text);
        EXPECT_EQ(edit("1list" + enter + esc + "y"), "exit 0") << c.what;
        EXPECT_EQ(slurp("list"), want) << c.what;
        EXPECT_NE(row(24).find("back to editingw"), std::string::npos) << c.what;  // saved
        spit("list", c.text);
        EXPECT_EQ(edit(open + esc + "n" + esc + "y"), "exit 0") << c.what;
        EXPECT_EQ(file_cell("list", 1, 0).sym, 42) << c.what;
    }
}

// Page files, short or with CR LF line breaks, and new files save on Esc as
// they always have.
TEST_F(EditorTest, PageFilesAndNewFilesSaveAtOnce)
{
    struct {
        const char* what;
        std::string text;  // empty: no file yet
    } cases[] = {
        {"a short page file", "1\t2\n3\t4"},
        {"a CR LF page file", saved_from(numbers(160) + "\r\n" + numbers(160) + "\r\n")},
        {"a new file", ""},
    };
    for (const auto& c : cases) {
        fs::remove("p.scr");
        if (!c.text.empty())
            spit("p.scr", c.text);
        std::string want = c.text.empty() ? zeros_file() : saved_from(c.text);
        EXPECT_EQ(edit("1p.scr" + enter + esc), "exit 0") << c.what;
        EXPECT_EQ(slurp("p.scr"), want) << c.what;
        EXPECT_EQ(glyph_at(1, 0), 'w') << c.what;
    }
}

// A file that cannot be read could hold anything: the same question.
TEST_F(EditorTest, FileThatCannotBeReadIsNotOverwrittenWithoutAsking)
{
    spit("secret", "not mine to lose");
    // Written but not read by anyone but root: its owner too, when the tests
    // run as an ordinary user.
    ASSERT_EQ(chmod("secret", 0222), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    EXPECT_TRUE(as_ordinary_user([] {
        bool asked = edit("1secret" + enter + esc) == "keys" && question_shown("secret") && glyph_at(1, 0) == 0;
        bool left = edit("1secret" + enter + esc + esc) == "exit 0" && slurp_size("secret") == 16;
        return asked && left && edit("1secret" + enter + esc + "y") == "exit 0";
    }));
    ASSERT_EQ(chmod("secret", 0644), 0);
    EXPECT_EQ(slurp("secret"), zeros_file());
}

// The name e goes back to the menu through Exit, which asks before it saves
// over a file e that is not a page file; another key goes back to the prompt.
TEST_F(EditorTest, NameEAsksBeforeSavingOverAFileEThatIsNotAPageFile)
{
    const std::string text = "eggs\n";
    spit("e", text);
    EXPECT_EQ(edit("1e" + enter), "keys");
    EXPECT_TRUE(question_shown("e"));
    EXPECT_EQ(edit("1e" + enter + esc), "exit 0");
    EXPECT_EQ(slurp("e"), text);
    EXPECT_EQ(edit("1e" + enter + "n"), "keys");
    EXPECT_EQ(row(4), "    Input File Name (e - return to menu)");
    EXPECT_FALSE(question_shown("e"));

    // From the prompt again, a new name starts from a blank page.
    EXPECT_EQ(edit("1e" + enter + "n" + "new.scr" + enter + esc), "exit 0");
    EXPECT_EQ(slurp("new.scr"), zeros_file());
    EXPECT_EQ(slurp("e"), text);

    EXPECT_EQ(edit("1e" + enter + "y"), "exit 0");
    EXPECT_EQ(slurp("e"), saved_from(text));
}

// A device or a FIFO is never read (it could block or never end) and never
// replaced.
TEST_F(EditorTest, NameThatIsNotARegularFileIsNeitherReadNorSaved)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    for (const std::string name : {"/dev/zero", "fifo"}) {
        std::string text = failure_text(name, "not a regular file");
        EXPECT_EQ(edit("1" + name + enter), "keys") << name;
        EXPECT_EQ(glyph_at(1, 0), 0) << name;  // the blank page
        EXPECT_EQ(edit("1" + name + enter + esc), "keys") << name;
        EXPECT_TRUE(shown_at_bottom(text)) << name << ": " << bottom_words(2);
        EXPECT_EQ(edit("1" + name + enter + esc + esc), "exit 0") << name;
    }
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}

TEST_F(EditorTest, MenuKeyEOpensTheEditor)
{
    EXPECT_EQ(run_program(keys_typed({}, "e1menu.scr" + enter + esc + esc)), "exit 0");
    EXPECT_EQ(slurp("menu.scr"), zeros_file());
    EXPECT_EQ(row(4), "    1 - New game");
}

// A save in place that was cut off midway left the file torn: opening it
// says so over the torn page, changing nothing, and asks: o puts the old page
// back, n the new one in, and editing goes on with it; any other key leaves
// the file as it is, with its journal. Where the page chosen cannot go in
// place, that is said. A journal that is not the user's own is said, and left.
TEST_F(EditorTest, SaveCutOffMidwayIsSaidAndPutBackAsTheUserChooses)
{
    tpage old_page, new_page;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            old_page[y][x] = tsym{176, 7};
            new_page[y][x] = tsym{219, -123456};
        }
    const std::string old_text = PageFileText(old_page), new_text = PageFileText(new_page);
    const std::string asked =
        "A save of pic.scr was cut off midway: the file holds part of the old page and part of the new. o - put the "
        "old page back, n - put the new page in, any other key - leave it as it is";
    auto tear = [&] { return make_torn("pic.scr", true, old_text, new_text, 5000); };

    std::string journal = tear(), torn = slurp("pic.scr");
    EXPECT_EQ(edit("1pic.scr" + enter), "keys");
    EXPECT_TRUE(shown_at_bottom(asked)) << bottom_words(3);
    EXPECT_EQ(glyph_at(0, 0), 219);  // the torn page, under the question
    EXPECT_TRUE(slurp("pic.scr") == torn);
    EXPECT_TRUE(fs::exists(journal));

    EXPECT_EQ(edit("1pic.scr" + enter + "o"), "keys");
    EXPECT_FALSE(shown_at_bottom(asked));
    EXPECT_EQ(glyph_at(1, 0), 176);
    EXPECT_STREQ(screen.title, "X:0 Y:0 attr:52 s:* ");
    EXPECT_TRUE(slurp("pic.scr") == old_text);
    EXPECT_EQ(names(), std::set<std::string>{"pic.scr"});

    tear();
    EXPECT_EQ(edit("1pic.scr" + enter + "n" + "v" + esc), "exit 0");
    EXPECT_EQ(file_cell("pic.scr", 0, 0), (tsym{42, 52}));
    EXPECT_EQ(file_cell("pic.scr", 1, 0), (tsym{219, -123456}));
    EXPECT_EQ(names(), std::set<std::string>{"pic.scr"});

    // Left as it is, it is asked again.
    journal = tear();
    EXPECT_EQ(edit("1pic.scr" + enter + "x"), "keys");
    EXPECT_EQ(glyph_at(1, 0), 219);
    EXPECT_TRUE(slurp("pic.scr") == torn);
    EXPECT_EQ(edit("1pic.scr" + enter), "keys");
    EXPECT_TRUE(shown_at_bottom(asked));

    // The name e: asked, then saved and back to the menu.
    make_torn("e", true, old_text, new_text, 5000);
    EXPECT_EQ(edit("1e" + enter), "keys");
    EXPECT_TRUE(shown_at_bottom("A save of e was cut off midway: the file holds part of the old page"));
    EXPECT_EQ(edit("1e" + enter + "o"), "exit 0");
    EXPECT_TRUE(slurp("e") == old_text);

    // A file the user may not write keeps its tear, and its journal.
    journal = tear();
    ASSERT_EQ(chmod("pic.scr", 0444), 0);
    for (const std::string& name : {std::string("pic.scr"), journal, std::string(".")})
        ASSERT_TRUE(geteuid() != 0 || chown(name.c_str(), 65534, 65534) == 0) << name;
    EXPECT_TRUE(as_ordinary_user([] {
        return edit("1pic.scr" + enter + "o") == "keys" &&
               shown_at_bottom("A save of pic.scr was cut off midway: its old page could not be put back. Any key");
    }));
    EXPECT_TRUE(fs::exists(journal));
    ASSERT_EQ(chmod("pic.scr", 0644), 0);

    // Another user's journal: said, and left; the file as it is.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(".", 0, 0), 0);
        ASSERT_EQ(chown("pic.scr", 0, 0), 0);
        torn = slurp("pic.scr");
        EXPECT_EQ(edit("1pic.scr" + enter), "keys");
        EXPECT_TRUE(shown_at_bottom("A journal of a save of pic.scr is ignored and left as it is: it is not yours, or "
                                    "not made for the file as it is (dweller-page info tells why). Any key - go on"));
        EXPECT_EQ(edit("1pic.scr" + enter + "o"), "keys");
        EXPECT_STREQ(screen.title, "X:0 Y:0 attr:52 s:* ");
        EXPECT_TRUE(slurp("pic.scr") == torn);
        EXPECT_TRUE(fs::exists(journal));
    }
}

}  // namespace

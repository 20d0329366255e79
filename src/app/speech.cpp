// The screen in words: each scene recognised by the system's own texts at
// the places the system writes them, and told in them.
#include "speech.h"

#include <cstring>
#include <iterator>

#include "cp437.h"
#include "editor.h"
#include "loop.h"
#include "menu.h"
#include "platform.h"
#include "speech_map.h"
#include "words.h"

namespace {

// The rows at the foot of the screen that the editor's messages end on.
constexpr int message_rows = 4;

// --- the screen as shown ---------------------------------------------------------

// Glyphs that show as a blank (0 does, as 32 does), and as white space of
// any kind (255 is the no-break space).
bool blank(unsigned char glyph)
{
    return cp437_unicode[glyph] == u' ';
}

bool white(unsigned char glyph)
{
    return blank(glyph) || cp437_unicode[glyph] == u'\u00A0';
}

// Do the len characters of text (ASCII) show from glyphs on, character for
// character? At most n glyphs are there.
bool shows(const unsigned char* glyphs, int n, const char* text, int len)
{
    if (len > n)
        return false;
    for (int i = 0; i < len; i++)
        if (cp437_unicode[glyphs[i]] != static_cast<unsigned char>(text[i]))
            return false;
    return true;
}

// Does text show at (x, y)?
bool shows(const screen_state& s, int x, int y, const char* text)
{
    for (int i = 0; text[i]; i++)
        if (x + i >= screenw || cp437_unicode[s.cells[y][x + i].sym] != static_cast<unsigned char>(text[i]))
            return false;
    return true;
}

bool shows(const screen_state& s, const tlabel& label)
{
    return shows(s, label.x, label.y, label.text);
}

bool all_show(const screen_state& s, const tlabel* lines, int n)
{
    for (int i = 0; i < n; i++)
        if (!shows(s, lines[i]))
            return false;
    return true;
}

// Does text show anywhere in row y?
bool row_shows(const screen_state& s, int y, const char* text)
{
    const int n = static_cast<int>(std::strlen(text));
    for (int x = 0; x + n <= screenw; x++)
        if (shows(s, x, y, text))
            return true;
    return false;
}

// The last message_rows rows as one text, each run of blanks made one blank,
// so that a message broken between words reads whole; where each row begins
// in it.
struct ttail {
    unsigned char glyphs[message_rows * screenw];
    int n;
    int rows[message_rows];
};

void read_tail(ttail& tail, const screen_state& s)
{
    tail.n = 0;
    for (int row = 0; row < message_rows; row++) {
        tail.rows[row] = tail.n;
        for (const tsym& cell : s.cells[screenh - message_rows + row]) {
            unsigned char glyph = blank(cell.sym) ? ' ' : cell.sym;
            if (glyph != ' ' || tail.n == 0 || tail.glyphs[tail.n - 1] != ' ')
                tail.glyphs[tail.n++] = glyph;
        }
    }
}

// Where the text of the editor's message format shows in the tail: from the
// start of a row (as the editor writes its messages), each %s any text (the
// shortest that fits). Its length from *at, or 0 where it does not show. A
// format that begins with %s begins with a word, the file name: one that
// holds no blank and is shorter than a row.
int message_in(const ttail& tail, const char* format, int* at)
{
    const bool named = std::strncmp(format, "%s", 2) == 0;
    for (int row = 0; row < message_rows; row++) {
        int end = tail.rows[row];
        const char* piece = format;
        if (named) {
            const int row_end = row + 1 < message_rows ? tail.rows[row + 1] : tail.n;
            while (end < row_end && !white(tail.glyphs[end]))
                end++;
            if (end == tail.rows[row])
                continue;
            piece += 2;
        }
        // Each fixed piece right there, the first; then each after a %s,
        // wherever it first shows.
        bool fits = true;
        for (bool first = true; fits; first = false) {
            const char* next = std::strstr(piece, "%s");
            const int len = next ? static_cast<int>(next - piece) : static_cast<int>(std::strlen(piece));
            int found = end;
            while (!first && found < tail.n && !shows(tail.glyphs + found, tail.n - found, piece, len))
                found++;
            fits = shows(tail.glyphs + found, tail.n - found, piece, len);
            end = found + len;
            if (!next)
                break;
            piece = next + 2;
        }
        if (fits) {
            *at = tail.rows[row];
            return end - tail.rows[row];
        }
    }
    return 0;
}

// Does the title begin as the editor's does, up to its first number?
bool editor_titled(const screen_state& s)
{
    const char* title = s.title;
    for (const char* c = editor_title; *c && *c != '%'; c++, title++)
        if (!*title || cp437_unicode[static_cast<unsigned char>(*title)] != static_cast<unsigned char>(*c))
            return false;
    return true;
}

// --- words ---------------------------------------------------------------------------

// n glyphs as UTF-8, without the white space around them.
void add_glyphs(twords& w, const unsigned char* glyphs, int n)
{
    while (n > 0 && white(glyphs[n - 1]))
        n--;
    while (n > 0 && white(glyphs[0])) {
        glyphs++;
        n--;
    }
    for (int i = 0; i < n; i++) {
        char bytes[4];
        bytes[cp437_utf8(glyphs[i], bytes)] = 0;
        add(w, bytes);
    }
}

// Row y from column x on.
void add_row(twords& w, const screen_state& s, int x, int y)
{
    unsigned char glyphs[screenw];
    for (int i = x; i < screenw; i++)
        glyphs[i - x] = s.cells[y][i].sym;
    add_glyphs(w, glyphs, screenw - x);
}

void add_title(twords& w, const screen_state& s)
{
    // Whole, its blank at the end too, as the window shows it.
    for (size_t i = 0; i < sizeof s.title && s.title[i]; i++) {
        char bytes[4];
        bytes[cp437_utf8(static_cast<unsigned char>(s.title[i]), bytes)] = 0;
        add(w, bytes);
    }
}

void add_lines(twords& w, const tlabel* lines, int n, const char* between)
{
    for (int i = 0; i < n; i++) {
        if (i > 0)
            add(w, between);
        add_glyphs(w, reinterpret_cast<const unsigned char*>(lines[i].text),
                   static_cast<int>(std::strlen(lines[i].text)));
    }
}

// The status panel: each of its lines, after a comma.
void add_panel(twords& w, const screen_state& s)
{
    add_row(w, s, game_gold_label.x, game_gold_label.y);
    add(w, ", ");
    add_row(w, s, game_ctime_label.x, game_ctime_label.y);
    add(w, ", ");
    add_row(w, s, game_gtime_label.x, game_gtime_label.y);
}

void add_prompt(twords& w)
{
    add(w, editor_prompt.text);
    add(w, ": type the name, then Enter");
}

// --- the scenes ------------------------------------------------------------------------

// What the scenes look at: the screen, its last rows, the scene told
// before, and where in the tail the message of a message scene is.
struct tview {
    const screen_state& s;
    ttail tail;
    int last;
    int message_at;
    int message_n;
};

// The scenes of the editor, after which a title of the editor's is the
// editor's own (once it is left, its title stays on).
bool in_editor(int scene)
{
    switch (scene) {
    case scene_editor_menu:
    case scene_prompt:
    case scene_name_too_long:
    case scene_help:
    case scene_pause:
    case scene_editing:
    case scene_number:
    case scene_save_failed:
    case scene_not_a_page:
    case scene_cut_off:
        return true;
    default:
        return false;
    }
}

// "PAUSE"'s prompt as it shows, without the blank it ends in.
bool pause_shows(const screen_state& s)
{
    char prompt[sizeof con_pause_prompt];
    std::memcpy(prompt, con_pause_prompt, sizeof prompt);
    for (int n = static_cast<int>(std::strlen(prompt)); n > 0 && prompt[n - 1] == ' '; n--)
        prompt[n - 1] = 0;
    for (int y = 0; y < screenh; y++)
        if (row_shows(s, y, prompt))
            return true;
    return false;
}

// The first scene that fits, in this order: the editor's messages and the
// help page over whatever the screen showed, then the screens of their own.
int scene_of(tview& v)
{
    const struct {
        int scene;
        const char* format;
    } messages[] = {
        {scene_save_failed, editor_save_failed},
        {scene_not_a_page, editor_not_a_page},
        {scene_cut_off, editor_cut_off},
        {scene_cut_off, editor_torn},
        {scene_cut_off, editor_journal_ignored},
    };
    for (const auto& m : messages) {
        v.message_n = message_in(v.tail, m.format, &v.message_at);
        if (v.message_n > 0)
            return m.scene;
    }
    if (pause_shows(v.s))
        return scene_pause;
    if (shows(v.s, editor_help_lines[std::size(editor_help_lines) - 1]))
        return scene_help;
    if (all_show(v.s, main_menu_lines, std::size(main_menu_lines)))
        return scene_main_menu;
    if (all_show(v.s, editor_menu_lines, std::size(editor_menu_lines)))
        return scene_editor_menu;
    if (shows(v.s, editor_prompt))
        return shows(v.s, editor_name_too_long) ? scene_name_too_long : scene_prompt;
    if (shows(v.s, game_gtime_label))
        return shows(v.s, game_over_label) ? scene_game_over : scene_game;
    if (in_editor(v.last) && editor_titled(v.s))
        return v.s.cursor_visible ? scene_number : scene_editing;
    return scene_other;
}

// What is said when the scene comes.
void add_words(twords& w, int scene, const tview& v)
{
    switch (scene) {
    case scene_main_menu:
        add(w, "Main menu: ");
        add_lines(w, main_menu_lines, std::size(main_menu_lines), ", ");
        break;
    case scene_editor_menu:
        add(w, "Editor menu: ");
        add_lines(w, editor_menu_lines, std::size(editor_menu_lines), ", ");
        break;
    case scene_prompt:
        add_prompt(w);
        break;
    case scene_name_too_long:
        add(w, editor_name_too_long.text);
        add(w, ". ");
        add_prompt(w);
        break;
    case scene_help:
        add(w, "Editor help: ");
        add_lines(w, editor_help_lines, std::size(editor_help_lines), ". ");
        break;
    case scene_pause: {
        // The prompt without its dots.
        int n = static_cast<int>(std::strlen(con_pause_prompt));
        while (n > 0 && (con_pause_prompt[n - 1] == ' ' || con_pause_prompt[n - 1] == '.'))
            n--;
        add_glyphs(w, reinterpret_cast<const unsigned char*>(con_pause_prompt), n);
        break;
    }
    case scene_editing:
        add(w, "Editing the page: the arrow keys move, h help, Esc saves and leaves. ");
        add_title(w, v.s);
        break;
    case scene_number:
        add(w, "Type the number, then Enter");
        break;
    case scene_save_failed:
    case scene_not_a_page:
    case scene_cut_off:
        add_glyphs(w, v.tail.glyphs + v.message_at, v.message_n);
        break;
    case scene_game:
        add(w, "A new game: the arrow keys walk, Esc goes back to the menu. ");
        add_row(w, v.s, game_gold_label.x, game_gold_label.y);
        break;
    case scene_game_over:
        add(w, game_over_label.text);
        add(w, ". ");
        add_row(w, v.s, game_gold_label.x, game_gold_label.y);
        break;
    }
}

// --- a game by ear -----------------------------------------------------------------

// How many things of each kind are told as they change (the nearest, with
// how many there are), and when the whole screen is asked for.
constexpr int sights_told = 1;
constexpr int sights_in_full = 20;

// What a player by ear is told of the map as it changes, after the words
// of the scene when it comes (fresh): where the dweller is after a step and
// what stands ahead of it, and what is in sight whenever that changes. What
// comes into sight or goes while the dweller stands still is said at most
// once a listener's idle_ms (held: it stays to be said when asked again),
// since the creatures move all the time.
constexpr long long idle_ms = 1000;

void add_map_change(twords& w, tlistener& l, const tview& v, bool fresh, long long now_ms)
{
    const tplace at = map_dweller(v.s);
    if (!at.found)
        return;
    const bool moved = fresh || at.x != l.x || at.y != l.y;
    if (moved) {
        const int dx = at.x - l.x;
        const int dy = at.y - l.y;
        const bool step = !fresh && (dx == 0 || dy == 0) && (dx * dx + dy * dy == 1);
        l.way_x = step ? dx : 0;
        l.way_y = step ? dy : 0;
        l.x = at.x;
        l.y = at.y;
        add(w, w.n > 0 ? ". " : "");
        add_place(w, at);
        const char* ahead = step ? map_blocker(v.s, at.x + dx, at.y + dy) : nullptr;
        if (ahead) {
            add(w, ", ");
            add(w, ahead);
            add(w, " ahead");
        }
    }
    char sights[sizeof l.sights];
    twords seen = {sights, sizeof sights, 0};
    sights[0] = 0;
    add_sights(seen, v.s, at, sights_told);
    if (std::strcmp(sights, l.sights) == 0)
        return;
    if (w.n == 0 && now_ms - l.said_at < idle_ms) {
        l.held = true;
        return;
    }
    add(w, moved ? "; " : w.n > 0 ? ". " : "");
    add(w, sights);
    std::memcpy(l.sights, sights, sizeof sights);
}

// The whole of a game's screen: the panel with its clocks, where the
// dweller is, what stands in its way, everything in sight.
void add_map_in_full(twords& w, const tview& v)
{
    add_panel(w, v.s);
    const tplace at = map_dweller(v.s);
    if (!at.found)
        return;
    add(w, ". ");
    add_place(w, at);
    char around[256];
    twords ways = {around, sizeof around, 0};
    around[0] = 0;
    add_around(ways, v.s, at);
    if (around[0]) {
        add(w, "; ");
        add(w, around);
    }
    add(w, ". ");
    add_sights(w, v.s, at, sights_in_full);
}

// What is said again whenever it changes within the scene.
void add_detail(twords& w, int scene, const tview& v)
{
    switch (scene) {
    case scene_editing:
        add_title(w, v.s);
        break;
    case scene_game:
        add_row(w, v.s, game_gold_label.x, game_gold_label.y);
        break;
    }
}

}  // namespace

const char* speech_next(tlistener& l, const screen_state& shown, long long now_ms)
{
    l.held = false;
    tview v = {shown, {}, l.scene, 0, 0};
    read_tail(v.tail, shown);
    const int scene = scene_of(v);
    char detail[sizeof l.detail];
    twords d = {detail, sizeof detail, 0};
    detail[0] = 0;
    add_detail(d, scene, v);
    twords said = {l.said, sizeof l.said, 0};
    l.said[0] = 0;
    const bool fresh = scene != l.scene;
    if (fresh)
        add_words(said, scene, v);
    else if (detail[0] && std::strcmp(detail, l.detail) != 0)
        add(said, detail);
    if (scene == scene_game && l.by_ear) {
        if (fresh) {
            l.x = l.y = -1;
            l.sights[0] = 0;
        }
        add_map_change(said, l, v, fresh, now_ms);
    }
    l.scene = scene;
    std::memcpy(l.detail, detail, sizeof detail);
    if (said.n > 0)
        l.said_at = now_ms;
    return l.said;
}

const char* speech_full(tlistener& l, const screen_state& shown)
{
    tview v = {shown, {}, l.scene, 0, 0};
    read_tail(v.tail, shown);
    const int scene = scene_of(v);
    twords said = {l.said, sizeof l.said, 0};
    l.said[0] = 0;
    if (scene == scene_game_over) {
        add(said, game_over_label.text);
        add(said, ". ");
    }
    if (scene == scene_game || scene == scene_game_over)
        add_map_in_full(said, v);
    else
        add_words(said, scene, v);
    return l.said;
}

bool speech_editing(const tlistener& l)
{
    switch (l.scene) {
    case scene_editing:
    case scene_number:
    case scene_help:
    case scene_not_a_page:
    case scene_save_failed:
        return true;
    default:
        return false;
    }
}

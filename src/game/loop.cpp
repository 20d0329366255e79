// One game: the opening page, then ticks until Escape or Game Over.
#include "loop.h"

#include <charconv>
#include <cstring>

#include "console.h"
#include "game.h"
#include "pagefile.h"

static void clear_page(tpage& page)
{
    for (auto& line : page)
        for (tsym& cell : line)
            cell = tsym{0, 0};
}

// A status line: the label, then the number and four blanks at the cursor in
// the attribute 7 that PutsXY leaves; the blanks wipe the tail of a longer
// number written there before.
static void status_line(const tlabel& label, int label_attr, long long value)
{
    PutsXY(label.x, label.y, label.text, label_attr);
    // to_chars, not snprintf: this runs three times a tick, and snprintf's
    // format parsing was a twentieth of a replay.
    char text[32];
    char* end = std::to_chars(text, text + sizeof text - 4, value).ptr;
    std::memcpy(end, "    ", 4);
    con_write(text, static_cast<int>(end + 4 - text));
}

int game_run()
{
    // On the stack, with nothing of the game on the heap: a run that is left
    // for good in one of its waits (a scripted run whose keys end, fiber.h)
    // leaves nothing behind, and a copy of the stack holds the whole game.
    // Half a megabyte: the stacks the program runs on have room for it.
    tgame g;
    tpage page;

    SetCursor(1, false);
    int key = 0;
    int anim_step = 0;
    int draw_divider = 0;
    int spawn_counter = 0;
    int dx = 0;
    int dy = 0;

    clear_page(page);
    char installed[4096];
    LoadFileToPage(sys_data_file("1.scr", installed, sizeof installed), page);
    PageOut2(page);
    PutsXY(2, 24, "Loading...", 7);
    sys_sleep(1000);
    clear_page(page);
    PageOut2(page);
    game_set(g);

    while (key != key_escape) {
        key = 0;
        if (key_waiting())
            key = key_read();
        game_player_move(g, key, dx, dy);
        if (draw_divider == 0) {
            anim_step++;
            if (anim_step > 7)
                anim_step = 0;
            if (spawn_counter == 5) {
                game_spawn(g);
                spawn_counter = 0;
            }
            spawn_counter++;
            game_draw(g, anim_step, g.chars[0].level, true);
            g.gtime += 100;
            status_line(game_gold_label, 14, g.chars[0].gold);
        }
        draw_divider++;
        if (draw_divider == 4)
            draw_divider = 0;
        g.gtime += 100;
        game_ai(g, g.chars[0].level);
        if (g.game_over == 1) {
            // The last frame stays, then the whole level is shown.
            sys_sleep(2000);
            game_draw(g, anim_step, g.chars[0].level, false);
            PutsXY(game_over_label.x, game_over_label.y, game_over_label.text, 4);
            key = key_escape;
            sys_sleep(2000);
        }
        status_line(game_ctime_label, 7, g.chars[0].ctime);
        status_line(game_gtime_label, 7, g.gtime);
        sys_sleep(50);
    }
    return 0;
}

/*
 * Turns key lists into runs of a program function, with its sleeps logged to one list that each
 * run shares, and reads the screen back as trimmed text.
 */
#include "dump.h"
#include "vscreen.h"

#include "menu.h"
#include "runner.h"

namespace {

std::vector<int> sleeps;

}  // namespace

std::vector<vt_key> keys_at0(std::initializer_list<int> codes)
{
    std::vector<vt_key> keys;
    for (int c : codes)
        keys.push_back(vt_key{0, c});
    return keys;
}

std::vector<vt_key> keys_typed(std::vector<vt_key> keys, const std::string& text)
{
    // The text gets the last key's time, or 0 without keys, so it adds no delay.
    long long t = keys.empty() ? 0 : keys.back().ms;
    for (unsigned char c : text)
        keys.push_back(vt_key{t, c});
    return keys;
}

std::string run_with(const std::vector<vt_key>& keys, int (*f)(), long long until_ms)
{
    // Callers of vt_sleeps hold a reference to this list, so a new run changes what they see.
    sleeps.clear();
    run_start(keys, until_ms);
    vt_log_sleeps(&sleeps);
    return run_end_text(run_to_end(f));
}

const std::vector<int>& vt_sleeps()
{
    return sleeps;
}

std::string run_program(const std::vector<vt_key>& keys, long long until_ms)
{
    return run_with(keys, main_menu, until_ms);
}

std::string row(int y)
{
    std::string s = screen_row(y);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string bottom_words(int rows)
{
    std::string s;
    for (int y = screenh - rows; y < screenh; y++) {
        // With screenh 25 and rows 2, rows 23 and 24 are read, and the blank goes in before 24
        // only.
        if (y > screenh - rows)
            s += ' ';
        s += row(y);
    }
    return s;
}

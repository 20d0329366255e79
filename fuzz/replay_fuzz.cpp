// Key scripts of dweller-replay: the parser on any text, then a short run of
// the whole program on the virtual backend. The checks:
// - a refused script names a line of the text;
// - an accepted script, written out again, parses to the same keys;
// - the run ends as the tool reports it, "exit 0", "keys" or "until", with
//   no crash, no sanitizer report and no other exception;
// - as in the tool, the editor's saves stay in the replay's overlay: the
//   directory the run works in is as empty afterwards as before.
// The run is capped (virtual time, number of codes) so that an input takes
// milliseconds; a typed name stays inside the private directory, because
// the code of '/' is left out of the keys.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check.h"
#include "dump.h"
#include "menu.h"
#include "overlay.h"
#include "runner.h"
#include "screen.h"
#include "script.h"
#include "workdir.h"

namespace {

constexpr long long until_cap = 30000;  // 1 s of opening page and 580 ticks
constexpr size_t codes_cap = 400;
constexpr int slash = 47;

std::string script_text(const std::vector<vt_key>& keys)
{
    std::string s;
    for (const vt_key& k : keys)
        s += std::to_string(k.ms) + " " + std::to_string(k.code) + "\n";
    return s;
}

bool same_keys(const std::vector<vt_key>& a, const std::vector<vt_key>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const vt_key& x, const vt_key& y) { return x.ms == y.ms && x.code == y.code; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<vt_key> keys;
    tscript_error error{};
    if (parse_script(text, &keys, &error) != result_ok) {
        int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        expect(error.line >= 1 && error.line <= lines && error.why, "a refusal names a line of the script");
        return 0;
    }
    std::vector<vt_key> again;
    expect(parse_script(script_text(keys), &again, &error) == result_ok && same_keys(again, keys),
           "an accepted script written out parses to the same keys");

    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const vt_key& k) { return k.code == slash; }),
               keys.end());
    if (keys.size() > codes_cap)
        keys.resize(codes_cap);

    fuzz_enter_workdir();
    run_start(keys, until_cap);
    vt_keep_saves(true);
    std::string reason = run_end_text(run_to_end(main_menu));
    expect(reason == "exit 0" || reason == "keys" || reason == "until", "the run ends as the tool reports it");
    expect(screen_text().size() >= 25 && screen_attrs().size() == 25 * (80 * 4 + 1), "the screen is whole");
    expect(fuzz_workdir_empty(), "a replay writes no file");
    fuzz_leave_workdir();
    return 0;
}

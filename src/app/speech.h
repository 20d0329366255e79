// The screen in words, for a listener: what it is (a scene: a menu, a
// prompt, the editing of a page, a game...), said when it comes, and a detail
// said again whenever it changes while the scene stays (the gold of a game,
// the editing cursor's place). In a game, what a player by ear needs: after
// each step where the dweller is, what stands ahead and what is in sight,
// and what comes into sight or goes as it changes; the clocks only when the
// whole screen is asked for. The browser page's live region says it.
//
// The scenes are told apart by the texts the system writes, at the places it
// writes them (console.h's labels in menu.h, editor.h and loop.h, the
// editor's messages, "PAUSE"'s prompt), read back from the screen as shown:
// a change of wording there changes what is recognised and said here.
//
// Each scene is one case of the switches in speech.cpp: how it is
// recognised, its words, and its detail, the one place to tell more of what
// goes on within a scene as it goes.
#pragma once

#include "screen.h"

// What a screen is, as far as a listener is told.
enum tscene {
    scene_none,         // nothing told yet
    scene_other,        // nothing to say of it (a game's opening page)
    scene_main_menu,
    scene_editor_menu,
    scene_prompt,       // the file name prompt
    scene_name_too_long,
    scene_help,         // the editor's help page
    scene_pause,        // "PAUSE"'s prompt after it
    scene_editing,      // a page in the editor, the title saying where
    scene_number,       // s or a: a number being typed
    scene_save_failed,
    scene_not_a_page,   // whether to save over what is not a page file
    scene_cut_off,      // the word of an earlier save that was cut off midway, or of its journal
    scene_game,
    scene_game_over,
};

// What one listener was last told.
struct tlistener {
    int scene = scene_none;
    char detail[1024] = {};  // UTF-8
    char said[2048] = {};    // UTF-8: the words speech_next returned last
    // In a game, unless the listener plays otherwise (by_ear false: only
    // the gold is said): where the dweller was, the way of its last step,
    // and what was said to be in sight.
    bool by_ear = true;
    int x = -1, y = -1;
    int way_x = 0, way_y = 0;
    char sights[512] = {};
    long long said_at = -1000000;  // the listener's clock when words were last said
    bool held = false;             // speech_next held back a change, to be said later
};

// What to tell listener l of the screen shown, a while after what it was
// last told: the scene's words if the scene is new, its detail alone if only
// that changed, else "" (nothing a listener must know changed). UTF-8; valid
// until the next call for l. Called at the listener's own pace (the browser
// page: at most every 0.4 s, once the screen changed), now_ms on its clock;
// a screen that came and went in between is not told. What changes while
// nothing happens (the creatures in sight of a dweller standing still) is
// told at most once a second: l.held says that such a change waits.
const char* speech_next(tlistener& l, const screen_state& shown, long long now_ms);

// The screen in full, when the listener asks for it: the scene's words as
// when it comes, and for a game the status panel with its clocks, where the
// dweller is, what stands in its way and everything in sight. Tells l
// nothing new: what speech_next says next is what changes after it. UTF-8;
// valid until the next call for l.
const char* speech_full(tlistener& l, const screen_state& shown);

// Whether l was last told of a page being edited, which leaving the run
// would lose (the browser page asks before it starts watching a recording).
bool speech_editing(const tlistener& l);

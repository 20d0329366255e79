// What came of whatever can fail, in one vocabulary: result_ok, a number the
// system gave for its error (errno on POSIX, an error code on Windows: > 0),
// or one of the program's own results below (< 0). result_text gives each
// its text. A function that can fail returns one, and the one caller that
// speaks to the user says it; where the result's own text is not all there
// is to say (the line of a script, what in a file is wrong), the record the
// function was given carries the rest. What cannot fail returns nothing.
#pragma once

enum {
    result_ok = 0,
    result_not_regular = -1,  // a device, FIFO or socket, where a file is wanted
    result_terminal = -2,     // a terminal, which a page's bytes are no text for
    result_exists = -3,       // a file is there already, and stays
    result_deleted = -4,      // the file was deleted while it was written
    result_too_large = -5,    // more than its limit
    result_bad = -6,          // not what it should be: the record given says why
    result_end = -7,          // nothing more: a script's keys are all read
    result_busy = -8,         // another program held the file's lock all the time it was waited for
    result_no_journal_place = -9,  // a save in place has no journal the user alone could write
    result_journal_in_the_way = -10,  // an earlier journal, which the save may not remove, has its journal's name
};

// The text of a result, such as "Permission denied" or "not a regular file":
// the system's own for its numbers, as glyph bytes where the system's texts
// are not ASCII (written once per system: platform/shared/result_*.cpp).
const char* result_text(int result);
// The text of one of the program's own results; null for the system's.
const char* result_own_text(int result);

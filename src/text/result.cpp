/*
 * Turns each of the program's own result codes into a fixed phrase with one switch; the phrases
 * are string literals, so a caller may keep the pointer and must not free it.
 */
#include "result.h"

const char* result_own_text(int result)
{
    switch (result) {
    case result_ok: return "no error";
    case result_not_regular: return "not a regular file";
    case result_terminal: return "a terminal";
    case result_exists: return "it exists";
    case result_deleted: return "it was deleted while it was written";
    case result_too_large: return "too large";
    case result_bad: return "not what it should be";
    case result_end: return "at its end";
    case result_busy: return "another program holds its lock (waited for 5 seconds)";
    case result_no_journal_place:
        return "a save in place needs a journal only you may write: the file must be yours, and its folder or "
               "your state folder yours alone";
    case result_journal_in_the_way:
        return "a journal of an earlier save that does not fit the file is in the way (dweller-page info tells where)";
    // A negative code added to the enum without a case here also ends up as null, just like a
    // positive system error.
    default: return nullptr;
    }
}

// A private directory for the files a fuzz target reads and writes: on a
// memory file system where there is one (saves sync their files, and a sync
// there costs nothing), removed when the process ends.
#pragma once

#include <string>

// The directory, made at the first call; ends with a slash.
const std::string& fuzz_workdir();

// Makes it the working directory for one input, for code that works on
// names relative to it; libFuzzer's own files (a new corpus entry, a crash)
// go by the paths it was given, so leave it before returning.
void fuzz_enter_workdir();
// Whether it holds no file.
bool fuzz_workdir_empty();
// Removes every file in it and goes back to the old working directory.
void fuzz_leave_workdir();

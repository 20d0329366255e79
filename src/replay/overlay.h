// The files of a scripted run: the disk, with an overlay in memory in front
// of it that keeps the run's saves when asked to (overlay.cpp).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "input.h"

// The file calls of a scripted run (input.h): the runner hands them to the
// input layer with the virtual console.
extern const tfiles overlay_files;

// Reads always come from the disk. With keep on, saves go to an overlay in
// memory instead, which later looks and loads of the same name in the run
// see, and the disk is never written (a replay's way, unless it is asked to
// write the files); off, the default, saves are written to the disk as in
// the program.
void vt_keep_saves(bool keep);
// Forgets the overlay's files (run_start calls it: a run starts from the disk).
void vt_files_reset();
// The bytes a kept save left in the overlay under path, or null.
const std::string* vt_saved(const char* path);

// The saves kept, by name: each kept once, and shared by the copies of a run
// the watcher takes, which keep them as they were.
using toverlay_files = std::map<std::string, std::shared_ptr<const std::string>>;
const toverlay_files& overlay_saved();
// Puts back the saves kept at another moment of a run (no file is open then).
void overlay_restore(const toverlay_files& saved);

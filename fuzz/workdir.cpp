/*
 * Makes one temporary directory per process, on first use, then brackets each input: entering
 * saves the current directory and moves in, leaving empties the directory and moves back.
 */
#include "workdir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string workdir;
fs::path old_cwd;

void remove_workdir()
{
    // With an error code given, a failed removal does not throw; an exception leaving an exit
    // handler would call std::terminate.
    std::error_code ignored;
    fs::remove_all(workdir, ignored);
}

std::string base_directory()
{
    if (access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

const std::string& fuzz_workdir()
{
    if (workdir.empty()) {
        std::string tmpl = base_directory() + "/dweller-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            std::perror("dweller fuzz: cannot make a working directory");
            std::abort();
        }
        workdir = tmpl + "/";
        std::atexit(remove_workdir);
    }
    return workdir;
}

void fuzz_enter_workdir()
{
    old_cwd = fs::current_path();
    fs::current_path(fuzz_workdir());
}

bool fuzz_workdir_empty()
{
    return fs::is_empty(fuzz_workdir());
}

void fuzz_leave_workdir()
{
    // Only the entries go: the directory itself stays for the next input.
    for (const auto& entry : fs::directory_iterator(workdir))
        fs::remove_all(entry.path());
    fs::current_path(old_cwd);
}

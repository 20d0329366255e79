// Tests that read and write files, each in a fresh directory of its own that
// is the working directory while the test runs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

// The whole content of a file ("" if it cannot be read).
inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The size of a file, -1 if there is none (needs no right to read it).
inline long long slurp_size(const std::string& path)
{
    std::error_code error;
    auto n = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(n);
}

inline void spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs f as an ordinary user where the tests run as root (who may read and
// write anything), in a child process; true if f returned true. The test's
// directory must let that user in.
inline bool as_ordinary_user(const std::function<bool()>& f)
{
    if (geteuid() != 0)
        return f();
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 && f() ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TempDirTest : ::testing::Test {
    std::filesystem::path old_cwd;
    std::filesystem::path dir;

    void SetUp() override
    {
        old_cwd = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "dweller-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::filesystem::current_path(dir);
    }

    void TearDown() override
    {
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }

    // The names of the files in the directory.
    std::set<std::string> names() const
    {
        std::set<std::string> s;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            s.insert(e.path().filename().string());
        return s;
    }
};

// Tests that read and write files, each in a fresh directory of its own that
// is the working directory while the test runs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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

inline void spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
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

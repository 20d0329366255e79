// Each case that GTEST_SKIP skips leaves its reason where the test command's
// last lines find it (tests/skipped.py): a file named for the case in the
// folder DWELLER_SKIPS, which ctest gives the tests. Linked into the suites
// whose cases can be skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct SkipRecorder : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override
    {
        const char* dir = std::getenv("DWELLER_SKIPS");
        const testing::TestResult& result = *test.result();
        if (!result.Skipped() || !dir || !*dir)
            return;
        std::string why;
        for (int i = 0; i < result.total_part_count(); i++)
            if (result.GetTestPartResult(i).skipped())
                why += result.GetTestPartResult(i).message();
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        std::ofstream(std::string(dir) + "/" + test.test_suite_name() + "." + test.name()) << why << "\n";
    }
};

// Before main: gtest's main runs the cases with the listeners it finds.
const bool recording = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SkipRecorder);
    return true;
}();

}  // namespace

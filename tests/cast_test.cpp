// The asciicast writer's JSON strings: whatever bytes a title or an event
// holds, the line stays valid JSON and says the same characters.
#include <gtest/gtest.h>

#include <string>

#include "cast.h"

namespace {

TEST(Cast, JsonStringsEscapeWhatJsonMustAndMendWhatIsNotUtf8)
{
    struct {
        std::string bytes;
        const char* json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quoted\" \\ back", "\"a \\\"quoted\\\" \\\\ back\""},
        {"\033[1;1H\r\n\b\t\x7f", "\"\\u001b[1;1H\\r\\n\\b\\t\\u007f\""},
        {"\u2591\u00e9", "\"\u2591\u00e9\""},             // UTF-8 stays as it is
        {"\xff\xc3(\xe2\x82", "\"\\ufffd\\ufffd(\\ufffd\\ufffd\""},  // not UTF-8
        {"\xc0\xaf\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},  // overlong, surrogate
    };
    for (const auto& c : cases) {
        std::string out;
        json_string(out, c.bytes);
        EXPECT_EQ(out, c.json) << c.json;
    }
}

}  // namespace

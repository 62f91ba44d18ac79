// Reports that show outside text: a value quoted short and escaped, and report lines that a
// terminal shows as text, whatever bytes they carry.
#include "base/error.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace {

TEST(QuoteValue, QuotesAShortPrefixWithControlCharactersEscaped) {
    const struct {
        const char* Name;
        std::string Value;
        std::string Quoted;
    } cases[] = {
        {"plain", "abc", "\"abc\""},
        {"empty", "", "\"\""},
        {"a title and a colour for the terminal", "\x1b]0;title\x07\x1b[31mred",
         "\"\\x1B]0;title\\x07\\x1B[31mred\""},
        {"line ends and DEL", "1\r\n2\x7f", "\"1\\x0D\\x0A2\\x7F\""},
        {"quote marks and backslashes", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"a C1 control as UTF-8",
         "x\xc2\x9b"
         "31m",
         "\"x\\u009B31m\""},
        {"bytes that are no UTF-8", "x\x9b\xff\xc3", "\"x\\x9B\\xFF\\xC3\""},
        {"an overlong slash", "\xc0\xaf", "\"\\xC0\\xAF\""},
        {"Japanese stays", "ハイスコア", "\"ハイスコア\""},
        {"40 characters stay whole", std::string(40, 'a'), "\"" + std::string(40, 'a') + "\""},
        {"41 are cut, with the length", std::string(1 << 20, 'a'),
         "\"" + std::string(40, 'a') + "…\" (1048576 bytes)"},
        {"cut at a character's end", std::string(45, 'a').replace(38, 1, "ハイ"),
         "\"" + std::string(38, 'a') + "ハイ…\" (50 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteValue(c.Value), c.Quoted) << c.Name;
}

TEST(PrintReport, WritesOneLineThatATerminalShowsAsText) {
    testing::internal::CaptureStderr();
    PrintReport("the value \"\x1b]0;x\x07\" in \"/tmp/a\nb\"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mirdova: the value \"\\x1B]0;x\\x07\" in \"/tmp/a\\x0Ab\"\n");
}

// A start-up failure names the descriptors when the program has used them up to its limit,
// and nothing when it has enough of everything.
TEST(ResourceShortage, NamesTheDescriptorsWhenTheyAreUsedUp) {
    EXPECT_EQ(ResourceShortage(), "");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int last = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(last, 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(last) + 1;  // every lower descriptor and this one
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const std::string shortage = ResourceShortage();
    setrlimit(RLIMIT_NOFILE, &saved);
    close(last);
    EXPECT_NE(shortage.find("free file descriptor"), std::string::npos) << shortage;
    EXPECT_NE(
        shortage.find("it may have " + std::to_string(last + 1) + " open at once (ulimit -n)"),
        std::string::npos)
        << shortage;
    EXPECT_EQ(ResourceShortage(), "");
}

}  // namespace

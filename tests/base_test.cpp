// The pieces under every layer: the line reader of the content sources.
#include "base/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LineReader, NumbersLinesAndStopsAtTheCommentsTheFormatsShare) {
    struct Line {
        int32_t number;
        std::string raw;
        std::string text;
    };
    const std::string source = "\xEF\xBB\xBF"
                               "param a # note\r\n"
                               "\n"
                               "  C#4 D4 #rest of it\n"
                               "text \"No #1\" colour=#ff8000 # the word\n"
                               "# a whole line\n"
                               "#.#.\tx#y\n"
                               "last";
    const Line expected[] = {
        {1, "param a # note", "param a "},
        {2, "", ""},
        {3, "  C#4 D4 #rest of it", "  C#4 D4 "},
        {4, "text \"No #1\" colour=#ff8000 # the word", "text \"No #1\" colour=#ff8000 "},
        {5, "# a whole line", ""},
        {6, "#.#.\tx#y", ""},
    };
    base::LineReader lines(source);
    for (const Line& line : expected) {
        ASSERT_TRUE(lines.next());
        EXPECT_EQ(lines.number(), line.number);
        EXPECT_EQ(lines.raw(), line.raw) << line.number;
        EXPECT_EQ(lines.text(), line.text) << line.number;
    }
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.raw(), "last");
    EXPECT_FALSE(lines.next()) << "a text without a final line end has no line after its last";

    int32_t count = 0;
    for (base::LineReader two("a\nb\n"); two.next();) ++count;
    EXPECT_EQ(count, 2) << "a final line end starts no empty line";
    EXPECT_FALSE(base::LineReader("").next());

    EXPECT_EQ(base::words(" key\t0.5b \r1 "), (std::vector<std::string_view>{"key", "0.5b", "1"}));
    EXPECT_TRUE(base::words(" \t\r").empty());
}

}  // namespace

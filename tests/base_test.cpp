// The pieces under every layer: the time and size grammars of the command lines and the line
// reader of the content sources.
#include "base/line_reader.h"
#include "base/picture_size.h"
#include "base/show_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 60 / 125 gives 0.48 s a beat, so one MilliBeat lasts 0.48 ms; the expected seconds and
// MilliBeats below hold only at this tempo.
constexpr int32_t Tempo = 125;  // 0.48 s a beat

TEST(ShowTime, BeatsSecondsAndMilliBeatsMeanTheSameEverywhere) {
    struct Case {
        const char* text;
        int32_t milliBeats;
        double seconds;
    };
    // Each row gives one text in both units. For 42s, 42 / 0.48 is 87.5 beats, so 87500
    // MilliBeats; for 65.5b, 65.5 * 0.48 is 31.44 s.
    const Case accepted[] = {
        {"0", 0, 0.0},
        {"4000", 4000, 1.92},          // a bare number is MilliBeats, as in the timeline source
        {"4000mb", 4000, 1.92},
        {"4b", 4000, 1.92},
        {"65.5b", 65500, 31.44},
        {"0.001b", 1, 0.00048},
        {"42s", 87500, 42.0},
        {"0.06s", 125, 0.06},
        {"33.6s", 70000, 33.6},
        {"0.001s", 2, 0.001},          // to the nearest MilliBeat: 2.083
        {"9999999999b", 2147483647, 9999999999 * 0.48},  // saturated, not wrapped
    };
    for (const Case& c : accepted) {
        base::ShowTime time;
        ASSERT_TRUE(base::parseShowTime(c.text, time)) << c.text;
        EXPECT_EQ(time.milliBeats(Tempo), c.milliBeats) << c.text;
        // The tolerance grows with the value, because a fixed 1e-9 would be finer than a double
        // can resolve near the 4.8e9 s of the saturated row.
        EXPECT_NEAR(time.inSeconds(Tempo), c.seconds, 1e-9 * (1.0 + c.seconds)) << c.text;
    }
    // Seconds read as a capture always read them: the nearest double to the decimal.
    base::ShowTime exact;
    ASSERT_TRUE(base::parseShowTime("40.08s", exact));
    EXPECT_EQ(exact.inSeconds(Tempo), 40.08);
    ASSERT_TRUE(base::parseShowTime("90.1b", exact));
    // Compared without tolerance, so the grouping matters: 90.1 * 60 / 125 could round to a
    // neighbouring double.
    EXPECT_EQ(exact.inSeconds(Tempo), 90.1 * (60.0 / 125));

    // A fraction needs digits on both sides of the point and at most three after it, and a bare or
    // mb number must be whole. Signs, exponents, inner blanks and capital suffixes are refused
    // too.
    const char* const refused[] = {"", "b", "s", "mb", "-3b", "+3b", "12.5", "12.5mb", "70.1234b", "1.b", ".5b",
                                   "1e3s", "4 b", "4bs", "soon", "0x10", "1234567890123", "4B", "4ms"};
    for (const char* text : refused) {
        base::ShowTime time;
        EXPECT_FALSE(base::parseShowTime(text, time)) << text;
    }
    EXPECT_EQ(base::notATime("--from", "soon"),
              "--from soon is not a time; write beats as 90b or 65.5b, seconds as 33.6s, or MilliBeats as 4000 or 4000mb");
}

TEST(PictureSize, WidthByHeightWithinOneSetOfLimits) {
    struct Case {
        const char* text;
        const char* says;  // nullptr: accepted
        int32_t width = 0, height = 0;
    };
    // Both limits are inclusive: 128 and 8192 pass, while 127 and 8193 fail. Refused rows leave
    // width and height at 0, which is not read for them.
    const Case cases[] = {
        {"1280x720", nullptr, 1280, 720},
        {"128x128", nullptr, 128, 128},
        {"8192x8192", nullptr, 8192, 8192},
        {"640", "--size 640 is not a size; write width x height like 1280x720"},
        {"640x360x2", "is not a size"},
        {"160by90", "is not a size"},
        {"x360", "is not a size"},
        {"640x", "is not a size"},
        {"-640x360", "is not a size"},
        {"640x 360", "is not a size"},
        {"4294967936x360", "is not a size"},  // wraps to 640 in 32 bits
        {"127x720", "--size 127x720 is too small: give at least 128 pixels a side, like 256x144"},
        {"0x90", "is too small"},
        {"8193x720", "--size 8193x720 is too large: give at most 8192 pixels a side"},
        {"99999x144", "is too large"},
    };
    for (const Case& c : cases) {
        // 1 lies below the minimum of 128, so no accepted size can be mistaken for an untouched
        // value.
        int32_t width = 1, height = 1;
        std::string error;
        const bool accepted = base::parsePictureSize("--size", c.text, 128, width, height, error);
        EXPECT_EQ(accepted, c.says == nullptr) << c.text << ": " << error;
        if (c.says) {
            // A row may quote just part of the message, so this searches for it instead of
            // comparing the whole.
            EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
            EXPECT_EQ(width, 1) << "a refused size leaves the old one";
        } else {
            EXPECT_EQ(width, c.width) << c.text;
            EXPECT_EQ(height, c.height) << c.text;
        }
    }
}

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
    // A # starts a comment at the line start or after a blank, unless it stands inside quotes; C#4
    // and =#ff8000 therefore keep theirs. The blank before the comment stays in text(), while
    // raw() keeps the comment but drops the byte order mark and the carriage return. Empty lines
    // still count in the numbering.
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
    // The seventh line ends with the source instead of a line feed, yet must still be delivered
    // before next() turns false.
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.raw(), "last");
    EXPECT_FALSE(lines.next()) << "a text without a final line end has no line after its last";

    int32_t count = 0;
    for (base::LineReader two("a\nb\n"); two.next();) ++count;
    EXPECT_EQ(count, 2) << "a final line end starts no empty line";
    EXPECT_FALSE(base::LineReader("").next());

    // Spaces, tabs and carriage returns all separate words, and runs of them yield no empty words.
    // The expected views point into string literals, which outlive the comparison.
    EXPECT_EQ(base::words(" key\t0.5b \r1 "), (std::vector<std::string_view>{"key", "0.5b", "1"}));
    EXPECT_TRUE(base::words(" \t\r").empty());
}

}  // namespace

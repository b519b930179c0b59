// Edits of the timeline source as text: which lines change, what every other byte keeps, and
// what is refused or not written.
#include "timeline/source_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using timeline_source::EditableSource;

// Runs edits of timeline text and compares what comes out, line by line or byte for byte, with
// text written out by hand. Most tests parse a constant with editable(), hand the result to one
// editing function and read the new text from a second EditableSource, so edits start from the
// same input and don't build up. Edits name a parameter by its index and a key by its absolute
// time in milliseconds, while the text gives key times relative to their clip, with 1b standing
// for 1000. One test walks the show's own file, and another saves into a temporary folder.
const std::string ShowPath = std::string(DEMO_SOURCE_DIR) + "/content/timeline/show.timeline";

// Binary mode keeps "\r\n" as it stands on disk, which byte-for-byte comparisons need. A file that
// can't be opened comes back as an empty string, so a caller has to check for that itself.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value;
// after a failed parse the test goes on with whatever s holds. The name "test.timeline" turns up
// again in the messages that the refusal test looks for.
EditableSource editable(const std::string& text) {
    EditableSource s;
    std::string why;
    EXPECT_TRUE(timeline_source::readEditable(text, "test.timeline", s, why)) << why;
    return s;
}

// Drops the '\n' but keeps a '\r'. Text that ends in '\n' gives no empty element after it, while
// blank lines inside the text do count, so line n of the file is element n - 1.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Replaces the first occurrence only; leaving out `to` deletes it. A missing `from` fails the
// test, since the unchanged text would otherwise serve as the expected result of an edit.
std::string replaced(std::string text, const std::string& from, const std::string& to = "") {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A parameter with comments, aligned columns, beats and a repeat.
const std::string Small =
    "# lead comment\n"
    "param post_strobo Float 82 = 0\n"
    "  clip 4b 8b Linear      # the first\n"
    "    key 0    0.5         # aligned\n"
    "    key 2b   1.25 ease-in\n"
    "  clip 10b 11b Step\n"
    "    key 0 2\n"
    "  repeat 2 2b\n"
    "param sky_pink_qx_color Color 90 = 0 0 0\n"
    "  clip 0 4000 Step\n"
    "    key 0 0.1 0.2 0.3\n";

TEST(TimelineSourceEdit, AnEditOfOneKeyChangesThatLineAlone) {
    const EditableSource in = editable(Small);
    struct Case {
        const char* what;
        int32_t parameter;
        int32_t time;
        std::vector<float> value;
        int32_t line;  // 1-based, the one line that changes
        const char* expected;
    } cases[] = {
        {"the first key; the comment keeps its column", 0, 4000, {0.75f}, 4, "    key 0    0.75        # aligned"},
        {"a key with a flag", 0, 6000, {-3.0f}, 5, "    key 2b   -3 ease-in"},
        {"a key of a repeated clip, through a copy", 0, 14000, {7.0f}, 7, "    key 0 7"},
        {"one component of a colour: the others keep their spelling", 1, 0, {0.1f, 0.5f, 0.3f}, 11, "    key 0 0.1 0.5 0.3"},
    };
    for (const Case& c : cases) {
        EditableSource out;
        std::string why;
        ASSERT_TRUE(timeline_source::setKey(in, c.parameter, c.time, c.value, out, why)) << c.what << ": " << why;
        const std::vector<std::string> before = lines(in.text);
        const std::vector<std::string> after = lines(out.text);
        // Stops here if a line was added or lost, because the loop below indexes both vectors with
        // the same i.
        ASSERT_EQ(after.size(), before.size()) << c.what;
        for (size_t i = 0; i < before.size(); ++i) {
            if (static_cast<int32_t>(i + 1) == c.line) {
                EXPECT_EQ(after[i], c.expected) << c.what;
            } else {
                EXPECT_EQ(after[i], before[i]) << c.what << ", line " << i + 1;
            }
        }
    }
}

// Every key of the show set to another value and back: each edit touches its own line, and the
// text comes back byte for byte where the value was written in its shortest form.
TEST(TimelineSourceEdit, TheShowRoundTripsThroughAnEditOfEveryKey) {
    const std::string text = readText(ShowPath);
    ASSERT_FALSE(text.empty());
    const EditableSource show = editable(text);
    const std::vector<std::string> original = lines(text);
    int32_t edited = 0;
    int32_t restored = 0;
    for (size_t p = 0; p < show.source.parameters.size(); ++p) {
        const timeline_source::Parameter& parameter = show.source.parameters[p];
        // These can't take the +0.5 below: a parameter without a location has no clips, a Bool
        // accepts only 0 or 1, and a rotation must keep length 1.
        if (parameter.location < 0 || parameter.type == timeline::Bool || parameter.type == timeline::Quat) continue;
        for (const timeline_source::ClipSource& clip : parameter.clips) {
            // Copies made by a repeat have no lines of their own; their keys are covered through
            // the written clip, which has copy 0.
            if (clip.copy > 0) continue;
            for (const timeline_source::KeySource& key : clip.keys) {
                std::vector<float> other = key.value;
                other[0] += 0.5f;
                EditableSource changed;
                EditableSource back;
                std::string why;
                // Key times count from the start of their clip, while setKey and keyAt take a time
                // on the whole timeline.
                const int32_t time = clip.start + key.time;
                // A key at a boundary another clip shares and lists first is that clip's to show.
                const timeline_source::KeyAt at = timeline_source::keyAt(parameter, time);
                // Compares addresses, which works because both sides refer to elements of the same
                // parameter.clips; a copy of the clip would never match.
                if (&parameter.clips[static_cast<size_t>(at.clip)] != &clip) continue;
                // Starts from the untouched show for every key, so a difference found below
                // belongs to this edit alone.
                ASSERT_TRUE(timeline_source::setKey(show, static_cast<int32_t>(p), time, other, changed, why)) << why;
                const std::vector<std::string> after = lines(changed.text);
                ASSERT_EQ(after.size(), original.size());
                for (size_t i = 0; i < original.size(); ++i) {
                    if (static_cast<int32_t>(i + 1) != key.line) {
                        ASSERT_EQ(after[i], original[i]) << "line " << i + 1;
                    }
                }
                // Without this, an edit that did nothing would pass the loop above.
                ASSERT_NE(after[static_cast<size_t>(key.line - 1)], original[static_cast<size_t>(key.line - 1)]);
                ++edited;
                ASSERT_TRUE(timeline_source::setKey(changed, static_cast<int32_t>(p), time, key.value, back, why)) << why;
                // Setting the old value back writes it in its shortest form. A line that spelled
                // it 0.50 would come back as 0.5, so the whole text is compared only where that
                // short form of the first component already appears in the original line.
                if (original[static_cast<size_t>(key.line - 1)].find(timeline_source::numberText(key.value[0])) != std::string::npos) {
                    EXPECT_EQ(back.text, text) << "line " << key.line;
                    ++restored;
                }
            }
        }
    }
    // Guards against a loop that skips nearly everything and passes without testing; the next line
    // does the same for the byte-for-byte comparison.
    EXPECT_GT(edited, 100);
    EXPECT_GT(restored, edited / 2);
}

// New key times are written relative to the clip that takes them: 5000 becomes 1b in the clip at
// 4b, and 7500 becomes 3.5b. 9000 lies past that clip's end at 8b but before the next clip at 10b,
// so the end moves to 9b. 20000 follows the last copy, which ends at 15b, and gets a clip of its
// own. New clips go after the parameter's last line even when they start earlier, as the one at 1b
// does.
TEST(TimelineSourceEdit, KeysAreAddedWhereTheirTimeFalls) {
    const EditableSource in = editable(Small);
    struct Case {
        const char* what;
        int32_t time;
        const char* expected;  // the whole first parameter afterwards
    } cases[] = {
        {"inside a clip, between two keys, in their style", 5000,
         "  clip 4b 8b Linear      # the first\n    key 0    0.5         # aligned\n    key 1b 9\n    key 2b   1.25 ease-in\n"
         "  clip 10b 11b Step\n    key 0 2\n  repeat 2 2b\n"},
        {"after the last key of a clip", 7500,
         "  clip 4b 8b Linear      # the first\n    key 0    0.5         # aligned\n    key 2b   1.25 ease-in\n    key 3.5b 9\n"
         "  clip 10b 11b Step\n    key 0 2\n  repeat 2 2b\n"},
        {"after a clip: it reaches out to the key", 9000,
         "  clip 4b 9b Linear      # the first\n    key 0    0.5         # aligned\n    key 2b   1.25 ease-in\n    key 5b 9\n"
         "  clip 10b 11b Step\n    key 0 2\n  repeat 2 2b\n"},
        {"before every clip: a clip of its own up to the next", 1000,
         "  clip 4b 8b Linear      # the first\n    key 0    0.5         # aligned\n    key 2b   1.25 ease-in\n"
         "  clip 10b 11b Step\n    key 0 2\n  repeat 2 2b\n  clip 1b 4b Step\n    key 0 9\n"},
        {"after a repeat's copy: a clip of its own", 20000,
         "  clip 4b 8b Linear      # the first\n    key 0    0.5         # aligned\n    key 2b   1.25 ease-in\n"
         "  clip 10b 11b Step\n    key 0 2\n  repeat 2 2b\n  clip 20b 21b Step\n    key 0 9\n"},
    };
    for (const Case& c : cases) {
        EditableSource out;
        std::string why;
        ASSERT_TRUE(timeline_source::setKey(in, 0, c.time, {9.0f}, out, why)) << c.what << ": " << why;
        const std::string head = "# lead comment\nparam post_strobo Float 82 = 0\n";
        // Everything from the second parameter on must come back unchanged, so a line inserted too
        // far down shows up here.
        const std::string tail = Small.substr(Small.find("param sky_pink"));
        EXPECT_EQ(out.text, head + c.expected + tail) << c.what;
        // Looks the key up in the parsed source that comes with the new text, which shows that the
        // two agree.
        EXPECT_EQ(timeline_source::keyAt(out.source.parameters[0], c.time).key >= 0, true) << c.what;
    }
}

// Each call starts from `in` and overwrites `out`, so the expected lines show one edit each, not a
// running total.
TEST(TimelineSourceEdit, FlagsModesRemovalAndMoves) {
    const EditableSource in = editable(Small);
    EditableSource out;
    std::string why;

    // Both flags need more room than the padding before the comment has, so the comment moves
    // right and one space stays in front of it.
    ASSERT_TRUE(timeline_source::setKeyEase(in, 0, 4000, true, true, out, why)) << why;
    EXPECT_EQ(lines(out.text)[3], "    key 0    0.5 ease-in ease-out # aligned");
    ASSERT_TRUE(timeline_source::setKeyEase(in, 0, 6000, false, false, out, why)) << why;
    EXPECT_EQ(lines(out.text)[4], "    key 2b   1.25");

    // Any time inside the clip picks it; no key sits at 5000.
    ASSERT_TRUE(timeline_source::setClipMode(in, 0, 5000, timeline::Spline, out, why)) << why;
    EXPECT_EQ(lines(out.text)[2], "  clip 4b 8b Spline      # the first");

    ASSERT_TRUE(timeline_source::removeKey(in, 0, 6000, out, why)) << why;
    EXPECT_EQ(out.text, replaced(Small, "    key 2b   1.25 ease-in\n"));
    // The clip's only key takes the clip and its repeat with it.
    ASSERT_TRUE(timeline_source::removeKey(in, 0, 12000, out, why)) << why;
    // 12000 is key 0 as the first copy plays it, 10b + 2b, so a removal through a copy reaches the
    // written clip.
    EXPECT_EQ(out.text, replaced(Small, "  clip 10b 11b Step\n    key 0 2\n  repeat 2 2b\n"));

    // The new time becomes 7000 - 4000 = 3b, and the value and flag move with the key. 4000 is
    // refused because the clip's first key already holds that time.
    ASSERT_TRUE(timeline_source::moveKey(in, 0, 6000, 7000, out, why)) << why;
    EXPECT_EQ(lines(out.text)[4], "    key 3b   1.25 ease-in");
    EXPECT_FALSE(timeline_source::moveKey(in, 0, 6000, 4000, out, why));
    EXPECT_NE(why.find("between the keys beside it"), std::string::npos) << why;

    ASSERT_TRUE(timeline_source::setDefault(in, 1, {0.0f, 0.5f, 0.0f}, out, why)) << why;
    EXPECT_EQ(lines(out.text)[8], "param sky_pink_qx_color Color 90 = 0 0.5 0");
}

// `out` starts as a copy of `in` and is passed to every refused call; the last line then shows
// that none of them wrote to it.
TEST(TimelineSourceEdit, EditsTheChecksRefuseAreNotTaken) {
    const EditableSource in = editable(Small);
    EditableSource out = in;
    std::string why;
    // A Bool clip is Step only; a colour has three components; no key to flag.
    const std::string text = "param aman_ceiling_qx_bool Bool 115 = 0\n  clip 0 4b Step\n    key 0 1\n";
    const EditableSource truth = editable(text);
    EXPECT_FALSE(timeline_source::setClipMode(truth, 0, 0, timeline::Linear, out, why));
    EXPECT_NE(why.find("test.timeline:2: a Bool parameter can only have Step clips"), std::string::npos) << why;
    EXPECT_FALSE(timeline_source::setKey(truth, 0, 0, {0.5f}, out, why));
    EXPECT_NE(why.find("must be 0 or 1"), std::string::npos) << why;
    EXPECT_FALSE(timeline_source::setKey(in, 1, 0, {1.0f}, out, why));
    // 5000 lies inside the first clip but between its keys. Unlike setKey, setKeyEase doesn't add
    // one.
    EXPECT_FALSE(timeline_source::setKeyEase(in, 0, 5000, true, false, out, why));
    EXPECT_NE(why.find("no key of 'post_strobo' at 5b"), std::string::npos) << why;
    // The only clip of an animated parameter stays.
    EXPECT_FALSE(timeline_source::removeKey(in, 1, 0, out, why));
    EXPECT_NE(why.find("has no clip"), std::string::npos) << why;
    EXPECT_EQ(out.text, in.text);
}

TEST(TimelineSourceEdit, ASaveTheChecksRefuseIsNotWritten) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("source_edit_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "show.timeline";
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(path, std::ios::binary) << Small;
    }
    timeline_source::SourceError error;
    EXPECT_FALSE(timeline_source::saveTimeline(path, "param post_strobo Float 82 = x\n", error));
    EXPECT_EQ(error.line, 1);
    EXPECT_EQ(readText(path.string()), Small);

    // The space in "0.5 " is replaced as well, so the comment on that line keeps its column.
    const std::string edited = replaced(Small, "0.5 ", "0.75");
    ASSERT_TRUE(timeline_source::saveTimeline(path, edited, error)) << error.text();
    EXPECT_EQ(readText(path.string()), edited);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left beside it";
    std::filesystem::remove_all(folder);
}

// Windows line ends stay Windows line ends, and a last line without its end gets one only where a
// new line follows it.
TEST(TimelineSourceEdit, LineEndsAreKept) {
    const std::string crlf = "param post_strobo Float 82 = 0\r\n  clip 0 4b Linear\r\n    key 0 1\r\n    key 2b 2\r\n";
    EditableSource out;
    std::string why;
    // 2000 is an existing key, so only its number changes. The next edit, at 1000, falls between
    // two keys and inserts a line, which must end in "\r\n" like those around it.
    ASSERT_TRUE(timeline_source::setKey(editable(crlf), 0, 2000, {3.0f}, out, why)) << why;
    EXPECT_EQ(out.text, replaced(crlf, "key 2b 2", "key 2b 3"));
    ASSERT_TRUE(timeline_source::setKey(editable(crlf), 0, 1000, {5.0f}, out, why)) << why;
    EXPECT_EQ(out.text, replaced(crlf, "    key 2b 2", "    key 1b 5\r\n    key 2b 2"));

    const std::string unended = "param post_strobo Float 82 = 0\n  clip 0 4b Linear\n    key 0 1";
    // Changing a key in place adds no line end. The edit at 3000 adds a line after it, so the old
    // last line gains its '\n' and the new one goes without. The only key there is written without
    // beats, and so is the new one: 3000, not 3b.
    ASSERT_TRUE(timeline_source::setKey(editable(unended), 0, 0, {2.0f}, out, why)) << why;
    EXPECT_EQ(out.text, "param post_strobo Float 82 = 0\n  clip 0 4b Linear\n    key 0 2");
    ASSERT_TRUE(timeline_source::setKey(editable(unended), 0, 3000, {2.0f}, out, why)) << why;
    EXPECT_EQ(out.text, unended + "\n    key 3000 2");
}

}  // namespace

// The timeline source: what the compiler refuses and what it writes.
#include "tests/timeline_test_support.h"
#include "timeline/parameter_block.h"
#include "timeline/show_timeline.h"
#include "timeline/source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using timeline_source::SourceError;
using timeline_source::TimelineSource;

// Parses timeline text and checks either the complaint, by line and wording, or the flat arrays a
// valid text turns into. Text becomes a TimelineSource through parseTimeline or loadTimeline, and
// flatten turns that into arrays holding the tracks, clips, keys and values of all parameters;
// short valid texts go through SmallTimeline and are read from its flat member. The show's file is
// compared with the arrays built into the program. The last tests feed a parsed source and pieces
// of GLSL to parameterBlock, which writes the declarations a shader needs or refuses ones made by
// hand. In the text 1b is 1000 milliseconds.
const std::string ShowPath = std::string(DEMO_SOURCE_DIR) + "/content/timeline/show.timeline";
// Every parameter with chosen values: defaults 0.25, 0.5, 0.75, 1 by component, false, identity.
const std::string CompletePath = std::string(DEMO_SOURCE_DIR) + "/tests/timeline_fixtures/complete.timeline";

// The line expected is the one where the faulty statement stands, even if the fault only shows
// later: a clip without keys is noticed at the next clip or at the end of the text but reported on
// its own line. Overlaps are reported on the later line and name the earlier one.
TEST(TimelineSource, RejectsFaultsWithTheLineAndWhatIsWrong) {
    const std::string strobo = "param post_strobo Float 82 = 0\n  clip 0 1000 Linear\n    key 1000 1\n";
    struct Case {
        std::string text;
        int32_t line;
        // Only a part of the message has to match, so a case can quote just the words that matter
        // to it.
        const char* message;
    } cases[] = {
        {"frobnicate 1 2\n", 1, "unknown statement 'frobnicate'"},
        {"param 2post_strobo Float 82 = 0\n", 1, "'2post_strobo' is not a GLSL name"},
        {"param post-strobo Float 82 = 0\n", 1, "'post-strobo' is not a GLSL name"},
        {"param post_strobo Real 82 = 0\n", 1, "unknown type 'Real'"},
        {"param post_strobo Float 67 = 0\n", 1, "location 67 is not one of an animated parameter; give one from 64 to 149 but 67"},
        {"param post_strobo Float 150 = 0\n", 1, "location 150 is not one of an animated parameter"},
        {"param post_strobo Float 35 = 0\n", 1, "location 35 is not one of an animated parameter"},
        {"param res Vec2 none = 0 0\n", 1, "'res' is a uniform every program shares"},
        // 2^32 + 64 would wrap to the right location if it were narrowed unchecked
        {"param aman_2D_camera_width_qx_float Float 4294967360 = 0\n", 1,
         "location '4294967360' lies beyond the highest uniform location, 191"},
        {strobo + "param sky_pink_qx_color Color 82 = 0 0 0\n", 4, "location 82 is already driven by 'post_strobo'"},
        {strobo + "# again\nparam post_strobo Float 82 = 0\n", 5, "'post_strobo' is described twice (first on line 1)"},
        {"param post_strobo Float 82 =\n", 1, "the default value needs 1 number for a Float"},
        {"param post_strobo Float 82 0\n", 1, "expected: param <name> <type> <location|none> = <default value>"},
        {"param post_strobo Float 82 = 1x\n", 1, "'1x' is not a finite number"},
        {"param post_strobo Float 82 = inf\n", 1, "'inf' is not a finite number"},
        {"param post_strobo Float 82 = 1e999\n", 1, "the default value has a component beyond ±1e9"},
        {"param post_strobo Float 82 = 1e39\n", 1, "the default value has a component beyond ±1e9"},
        {"param post_strobo Float 82 = 0 0\n", 1, "unexpected '0' after the default value"},
        {"param post_strobo Float 82 = 0\n  clip 0 1000 Spline\n    key 0 0\n    key 1000 3e38\n", 4,
         "the key value has a component beyond ±1e9"},
        {"param aman_hand_up_left Bool 138 = 2\n", 1, "the default value of a Bool must be 0 or 1"},
        {"param aman_hand_up_left Bool 138 = 0\n  clip 0 10 Linear\n", 2, "a Bool parameter can only have Step clips"},
        {"param camera_rotation Quat 69 = 0 0 0 2\n", 1, "quaternion of length 2; a rotation must have length 1"},
        {"param post_strobo Float 82 = 0\n  clip 2000 2000 Linear\n", 2, "the clip ends at 2000, not after its start"},
        {"param post_strobo Float 82 = 0\n  clip 0 1000 Cubic\n", 2, "unknown clip mode 'Cubic'"},
        {"param post_strobo Float 82 = 0\n  clip 0 12.3456b Step\n", 2, "clip end '12.3456b' is not a time"},
        {"param post_strobo Float 82 = 0\n  clip -5 10 Step\n", 2, "clip start '-5' is not a time"},
        {"param post_strobo Float 82 = 0\n  clip 0 1000 Step\n  clip 1000 2000 Step\n    key 0 1\n", 2,
         "the clip has no key"},
        {"param post_strobo Float 82 = 0\n  clip 0 1000 Step\n", 2, "the clip has no key"},
        {"param post_strobo Float 82 = 0\nparam sky_pink_qx_color Color none = 0 0 0\n", 1,
         "'post_strobo' drives a location but has no clip"},
        {"param post_strobo Float 82 = 0\n  clip 0 1000 Step\n    key 500 1\n    key 500 2\n", 4,
         "key time 500 does not come after the previous key (500)"},
        {"param post_strobo Float 82 = 0\n  clip 0 1b Step\n    key 1.001b 1\n", 3,
         "key time 1001 lies after the clip's end (its length is 1000)"},
        {strobo + "  clip 999 1500 Step\n    key 0 1\n", 4, "the clip overlaps the clip of line 2"},
        {"param sky_pink_qx_color Color none = 0 0 0\n  clip 0 10 Step\n", 2, "baked into the shaders and cannot have clips"},
        {"key 0 1\n", 1, "a key must follow the clip it belongs to"},
        {"clip 0 10 Step\n", 1, "a clip must follow the param it belongs to"},
        {"param post_strobo Float 82 = 0\n  clip 0 1000 Step\n    key 0 1 smooth\n", 3, "unexpected 'smooth'"},
        {"param aman_hand_up_left Bool 138 = 0\n  clip 0 10 Step\n    key 0 0.5\n", 3, "the key value of a Bool must be 0 or 1"},
        {strobo + "  repeat 2 500\n", 4, "repeat 1 overlaps the clip of line 2"},
        {strobo + "  repeat 3 2000\n  clip 4500 5200 Step\n    key 0 1\n", 5, "the clip overlaps the clip of line 4"},
        {strobo + "  clip 4500 5000 Step\n    key 0 1\n  repeat 2 1000\n  clip 1500 2000 Step\n    key 0 1\n"
                  "  repeat 2 2500\n",
         9, "repeat 2 overlaps the clip of line 6"},
        {strobo + "  repeat 0 2000\n", 4, "repeat count '0' is not a number from 1 to 64"},
        {strobo + "  repeat 2 0\n", 4, "repeat period '0' is not a time above 0"},
        {strobo + "  repeat 2 2b\n    key 0 1\n", 5, "a key after a repeat belongs to no clip"},
        {"param post_strobo Float 82 = 0\n  repeat 2 1000\n", 2, "a repeat must follow the clip it repeats"},
    };
    // The repeat cases work out like this. "repeat 2 500" puts its first copy at 500 to 1500, over
    // the clip it repeats. "repeat 3 2000" has its second copy at 4000 to 5000, which the clip at
    // 4500 hits. In the longest case the clip at 4500 has a second copy at 6500 to 7000, and so
    // does the clip at 1500 with period 2500; that clip's first copy, 4000 to 4500, only touches
    // an end point, which is allowed.
    for (const Case& c : cases) {
        // Fresh objects for each case, so a line or message left from the case before can't make
        // this one pass.
        TimelineSource source;
        SourceError error;
        EXPECT_FALSE(timeline_source::parseTimeline(c.text, "cases.timeline", source, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << "\ngave: " << error.message;
        // rfind with position 0 can only match at the start, so this tests a prefix: the text must
        // begin with file and line, as in "cases.timeline:4: ".
        EXPECT_EQ(error.text().rfind("cases.timeline:" + std::to_string(c.line) + ": ", 0), 0u) << error.text();
    }
}

// Reads each accepted spelling back from the flat arrays: blank lines, whole-line and trailing
// comments, beats with a fraction, Bool values as words, and both ease flags on one key.
TEST(TimelineSource, AcceptsCommentsBeatsFlagsAndBoolWords) {
    SmallTimeline tl("# heading\n\nparam aman_hand_up_left Bool 138 = false   # trailing\n"
                     "  clip 1.5b 2b Step\n    key 0 true\n"
                     "param post_strobo Float 82 = 0\n  clip 0 1000 Linear\n    key 250 1 ease-in ease-out\n");
    ASSERT_EQ(tl.flat.clips.size(), 2u);
    EXPECT_EQ(tl.flat.clips[0].start, 1500);
    EXPECT_EQ(tl.flat.clips[0].end, 2000);
    // One entry per key across all tracks: the Bool's key has no flags, and the Float's key has
    // both.
    EXPECT_EQ(tl.flat.keyEaseIn, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(tl.flat.keyEaseOut, (std::vector<uint8_t>{0, 1}));
    // Each track stores its default first and then its key values, so this reads false, true for
    // the Bool and 0, 1 for the Float.
    EXPECT_EQ(tl.flat.values, (std::vector<float>{0, 1, 0, 1}));
}

// What editors and hand-typed numbers bring: a byte order mark before the first line, and values
// too small for a float, which are 0 (or the nearest float) rather than "not a number".
TEST(TimelineSource, AByteOrderMarkAndTinyNumbersAreRead) {
    // The hex escape ends before "param" because 'p' is not a hex digit; a name starting with a to
    // f would be swallowed into the last byte. The numbers are small in different ways: 1e-50 is
    // below the smallest float, 1e-40 still fits as a subnormal, the long decimal has no exponent,
    // and 1e-400 is too small even for a double.
    SmallTimeline tl("\xEF\xBB\xBFparam post_strobo Float 82 = 1e-50\n  clip 0 1000 Linear\n"
                     "    key 0 -1e-50\n    key 500 1e-40\n    key 600 0.0000000000000000000000000000000000000000000000001\n"
                     "    key 700 1e-400\n");
    // The default and the four keys. This has to hold before the lines below index the array.
    ASSERT_EQ(tl.flat.values.size(), 5u);
    EXPECT_EQ(tl.flat.values[0], 0.0f);
    // Comparing with == treats -0 and 0 as equal, so either sign is accepted for -1e-50.
    EXPECT_EQ(tl.flat.values[1], 0.0f);
    EXPECT_EQ(tl.flat.values[2], 1e-40f) << "a subnormal float stays itself";
    EXPECT_EQ(tl.flat.values[3], 0.0f);
    EXPECT_EQ(tl.flat.values[4], 0.0f);
}

// Thousands of repeat groups on one parameter (the overlap check is n log n over all copies):
// every copy is made, and an overlap deep inside is still found and named by its line.
TEST(TimelineSource, ThousandsOfRepeatGroupsAreCheckedAgainstEachOther) {
    // Groups start 1000 apart. Each clip is 5 long and repeats every 10, so the 64th copy ends at
    // 645, well before the next group, and nothing overlaps.
    std::string text = "param post_strobo Float 82 = 0\n";
    for (int32_t i = 0; i < 3000; ++i) {
        text += "  clip " + std::to_string(i * 1000) + " " + std::to_string(i * 1000 + 5) + " Step\n    key 0 1\n  repeat 64 10\n";
    }
    TimelineSource source;
    SourceError error;
    ASSERT_TRUE(timeline_source::parseTimeline(text, "repeats.timeline", source, error)) << error.text();
    // A repeat count is the number of copies added to the written clip, so each group gives 1 + 64
    // clips.
    EXPECT_EQ(source.parameters[0].clips.size(), 3000u * 65u);

    // Group 1500's copy 40 covers 1500400 to 1500405; a clip written at the end lands on it.
    text += "  clip 1500402 1500404 Step\n    key 0 1\n";
    EXPECT_FALSE(timeline_source::parseTimeline(text, "repeats.timeline", source, error));
    EXPECT_EQ(error.line, 3000 * 3 + 2);
    EXPECT_EQ(error.message, "the clip overlaps the clip of line " + std::to_string(1500 * 3 + 4) +
                                 " (clips may only share an end point)");
}

// "repeat 2 4b" adds two copies to the clip at 1000, at 5000 and 9000. The clip written after the
// repeat stays single.
TEST(TimelineSource, RepeatCopiesTheClipAboveWithItsKeys) {
    SmallTimeline tl("param post_strobo Float 82 = 0\n  clip 1b 1.5b Linear\n    key 0 1\n    key 500 2 ease-in\n"
                     "  repeat 2 4b\n  clip 20b 21b Step\n    key 0 3\n");
    ASSERT_EQ(tl.flat.clips.size(), 4u);
    const int32_t starts[] = {1000, 5000, 9000, 20000};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tl.flat.clips[i].start, starts[i]) << i;
    // Copies keep the length of 500, so the one at 9000 ends at 9500.
    EXPECT_EQ(tl.flat.clips[2].end, 9500);
    // Key times are relative to their clip, so each copy carries the same 0 and 500. Times and
    // flags have one entry per key; the values below have one more, because the track's default
    // stands in front.
    EXPECT_EQ(tl.flat.keyTimes, (std::vector<int32_t>{0, 500, 0, 500, 0, 500, 0}));
    EXPECT_EQ(tl.flat.keyEaseIn, (std::vector<uint8_t>{0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(tl.flat.values, (std::vector<float>{0, 1, 2, 1, 2, 1, 2, 3}));
}

// A source that cannot be read or holds nothing says so, instead of naming a missing parameter.
TEST(TimelineSource, UnreadableOrEmptySourcesSayWhatIsWrongWithTheFile) {
    // A folder of this run's own, so that two runs at once do not share it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("timeline_source_test_" + std::to_string(getpid()));
    // Must come before the file is written, since opening a stream for output doesn't create
    // missing folders.
    std::filesystem::create_directories(folder);
    const std::string empty = (folder / "empty.timeline").string();
    // Blank lines and a space count as empty, not only a file of zero bytes.
    std::ofstream(empty, std::ios::trunc) << "\n \n";
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {"/nonexistent/show.timeline", "/nonexistent/show.timeline: cannot be read (No such file or directory); check the path"},
        {folder.string(), folder.string() + ": cannot be read (is a folder, not a file); check the path"},
        {empty, empty + ": is empty; a timeline source describes every shader parameter"},
    };
    for (const Case& c : cases) {
        TimelineSource source;
        SourceError error;
        EXPECT_FALSE(timeline_source::loadTimeline(c.path, source, error));
        // Compares the whole text: these faults concern the file and not a line of it, so no line
        // number follows the path.
        EXPECT_EQ(error.text(), c.message);
    }
    std::filesystem::remove_all(folder);
}

// The program's built-in arrays are exactly the compiled source.
TEST(TimelineSource, BuiltInDataIsTheCompiledShowSource) {
    // Compiles the source again from disk and compares it with timeline::show. A change to the
    // show's file without rebuilding the built-in arrays makes this fail, and so does a change to
    // what flatten writes.
    TimelineSource source;
    SourceError error;
    ASSERT_TRUE(timeline_source::loadTimeline(ShowPath, source, error)) << error.text();
    timeline_source::FlatTimeline f = timeline_source::flatten(source);
    const timeline::Timeline& s = timeline::show;
    // Stops on a different count, because the loop below indexes the compiled arrays with the
    // built-in track number.
    ASSERT_EQ(s.trackCount, static_cast<int32_t>(f.tracks.size()));
    for (int32_t t = 0; t < s.trackCount; ++t) {
        EXPECT_STREQ(timeline::showTrackNames[t], f.names[static_cast<size_t>(t)].c_str());
        EXPECT_EQ(s.tracks[t].type, f.tracks[static_cast<size_t>(t)].type);
        EXPECT_EQ(s.tracks[t].location, f.tracks[static_cast<size_t>(t)].location);
    }
    // The lengths come from the freshly compiled vectors, since the built-in side is read through
    // plain pointers. Comparing bytes is stricter than == for the floats at the end: 0 and -0
    // would count as different.
    EXPECT_EQ(0, std::memcmp(s.trackFirstClip, f.trackFirstClip.data(), f.trackFirstClip.size() * sizeof(int32_t)));
    EXPECT_EQ(0, std::memcmp(s.clips, f.clips.data(), f.clips.size() * sizeof(timeline::Clip)));
    EXPECT_EQ(0, std::memcmp(s.trackFirstKey, f.trackFirstKey.data(), f.trackFirstKey.size() * sizeof(int32_t)));
    EXPECT_EQ(0, std::memcmp(s.keyTimes, f.keyTimes.data(), f.keyTimes.size() * sizeof(int32_t)));
    EXPECT_EQ(0, std::memcmp(s.keyEaseIn, f.keyEaseIn.data(), f.keyEaseIn.size()));
    EXPECT_EQ(0, std::memcmp(s.keyEaseOut, f.keyEaseOut.data(), f.keyEaseOut.size()));
    EXPECT_EQ(0, std::memcmp(s.trackFirstValue, f.trackFirstValue.data(), f.trackFirstValue.size() * sizeof(int32_t)));
    EXPECT_EQ(0, std::memcmp(s.values, f.values.data(), f.values.size() * sizeof(float)));
}

// A parameter with a location becomes a uniform there, and one without becomes a constant holding
// its default from the fixture, such as vec2(0.25, 0.5). A rotation is declared as vec4, and a
// colour as vec3 with a trailing note.
TEST(ParameterBlock, DeclaresTheParametersAShaderNamesAsWholeIdentifiers) {
    TimelineSource source;
    SourceError error;
    ASSERT_TRUE(timeline_source::loadTimeline(CompletePath, source, error)) << error.text();
    // The last two lines must add nothing: camera_focal_length_x, xcamera_position and
    // 1camera_shake_intensity_qx_float merely contain parameter names, and the others stand in
    // comments, one of them a block comment opened inside a line comment.
    std::string glsl =
        "vec4 r = camera_rotation; float e = camera_exposure_qx_float + post_film_grain_intensity;\n"
        "bool b = aman_hand_up_left || post_disable_ao; vec3 c = sky_pink_qx_color + sky_sun_dir_qx_vec3;\n"
        "vec2 o = aman_plate_offset_qx_vec2; vec3 g = post_colorgrading_gamma;\n"
        "float camera_focal_length_x = xcamera_position + 1camera_shake_intensity_qx_float;\n"
        "// post_strobo in a comment /* and overlay_scale in another */\n";
    std::string block, message;
    // Names are collected over all the units passed in. post_strobo is only mentioned in a comment
    // in a.glsl, so its declaration has to come from b.glsl.
    ASSERT_TRUE(timeline_source::parameterBlock(source, {{"a.glsl", glsl}, {"b.glsl", "float s = post_strobo;"}}, block,
                                                message))
        << message;
    std::string expected[] = {
        "layout(location = 138) uniform bool aman_hand_up_left;\n",
        "layout(location = 125) uniform float camera_exposure_qx_float;\n",
        "layout(location = 69) uniform vec4 camera_rotation;\n",
        "layout(location = 85) uniform vec3 post_colorgrading_gamma;  // color\n",
        "layout(location = 82) uniform float post_strobo;\n",
        "const vec2 aman_plate_offset_qx_vec2 = vec2(0.25, 0.5);\n",
        "const bool post_disable_ao = false;\n",
        "const float post_film_grain_intensity = 0.25;\n",
        "const vec3 sky_pink_qx_color = vec3(0.25, 0.5, 0.75);  // color\n",
        "const vec3 sky_sun_dir_qx_vec3 = vec3(0.25, 0.5, 0.75);\n",
    };
    // Each expected entry is exactly one line, so if all are found and the number of line ends
    // matches, the block holds no further declaration. The order of the lines isn't checked here.
    size_t lines = 0;
    for (const std::string& line : expected) {
        EXPECT_NE(block.find(line), std::string::npos) << "missing: " << line << "in:\n" << block;
        lines += 1;
    }
    EXPECT_EQ(static_cast<size_t>(std::count(block.begin(), block.end(), '\n')), lines)
        << "nothing but whole identifiers outside comments:\n" << block;
}

// Only global declarations count: a struct member, a function parameter or a local named like a
// parameter declares nothing, and the fixed uniforms may be declared as they are. A declaration of
// a timeline parameter anywhere but the block is refused: it could hold another value and build.
TEST(ParameterBlock, RefusesHandDeclarationsOfParametersAndMisplacedLocations) {
    TimelineSource source;
    SourceError error;
    ASSERT_TRUE(timeline_source::loadTimeline(CompletePath, source, error)) << error.text();
    // Everything here must be accepted. Names that appear only as a function parameter or a local,
    // like post_strobo and camera_exposure_qx_float, still count as used, so the block declares
    // them too and the shader's own scopes hide them.
    const std::string camera =
        "layout(location = 0) uniform vec2 res;\nlayout(location = 67) uniform float time;\n"
        "layout(location = 1) uniform int scene_index;\nlayout(binding = 25) uniform sampler2D image;\n"
        "struct Lens { float camera_focal_length; };\n"
        "float zoom(float post_strobo) { const float camera_exposure_qx_float = 2.0; return post_strobo; }\n"
        "vec3 eye() { return camera_position * camera_sensor_width * camera_focal_length; }\n";
    std::string block, message;
    ASSERT_TRUE(timeline_source::parameterBlock(source, {{"camera.glsl", camera}}, block, message)) << message;
    // Compared in full, so order counts as well: uniforms first, by rising location, then the
    // constants.
    EXPECT_EQ(block,
              "layout(location = 68) uniform vec3 camera_position;\n"
              "layout(location = 70) uniform float camera_focal_length;\n"
              "layout(location = 82) uniform float post_strobo;\n"
              "layout(location = 125) uniform float camera_exposure_qx_float;\n"
              "const float camera_sensor_width = 0.25;\n");

    struct Case {
        std::string glsl;
        const char* message;
    } cases[] = {
        {"\n\nlayout(location = 68) uniform vec3 camera_position;\n",
         "unit.glsl:3: 'camera_position' is a parameter of the timeline (animated at location 68); remove this declaration"},
        {"uniform vec3 camera_position;\n", "unit.glsl:1: 'camera_position' is a parameter of the timeline"},
        {"const float camera_sensor_width = 0.024;\n",
         "unit.glsl:1: 'camera_sensor_width' is a parameter of the timeline (baked as a constant); remove this declaration: "
         "the parameter block declares it from the timeline"},
        {"const vec3 sky_pink_qx_color = vec3(1, 0, 0);\n", "'sky_pink_qx_color' is a parameter of the timeline"},
        // Locations with one meaning in every program
        {"layout(location = 1) uniform vec2 res;\n",
         "unit.glsl:1: 'res' means the same in every program; declare it as 'layout(location = 0) uniform vec2 res;'"},
        {"layout(location = 67) uniform int time;\n", "'time' means the same in every program"},
        {"uniform float progress;\n", "'progress' means the same in every program"},
        {"\nlayout(location = 37) uniform float fade;\n",
         "unit.glsl:2: location 37 of 'fade' already means 'level' (shaders/uniform_locations.h)"},
        {"layout(location = 82) uniform float flash;\n",
         "location 82 of 'flash' already means the timeline parameter 'post_strobo'; give 'flash' a free location"},
    };
    for (const Case& c : cases) {
        // One unit per case, so the file name and line in the message can only come from this
        // text.
        EXPECT_FALSE(timeline_source::parameterBlock(source, {{"unit.glsl", c.glsl}}, block, message)) << c.glsl;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// floatText has to lose no bits, because a value that comes back slightly different would no
// longer match the one in the source. The list takes in the hard ends of the range: a subnormal, a
// number close to the largest float, negative zero and 2^24.
TEST(FloatText, ReadsBackAsTheSameFloat) {
    for (float v : {0.1f, 1.0f / 3.0f, 1e-40f, 3.4e38f, -0.0f, 16777216.0f, -1.5209999999999581632f, 0.024000000000000909495f}) {
        std::string text = timeline_source::floatText(v);
        float back = 0;
        // from_chars ignores the locale, so a decimal comma set on the machine can't upset the
        // reading.
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Compares bits, because -0.0f == 0.0f is true and would hide a lost sign.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        // Without a point or an exponent, 16777216 would be an integer literal, so one of the two
        // must appear even for whole numbers.
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text << " must read as a float in GLSL and C++";
    }
}

}  // namespace

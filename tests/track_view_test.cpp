// The studio's track editor as plain data: the cursor and zoom, each edit and what it leaves in
// the source text, undo and redo, copied blocks and outside edits of the file.
#include "studio/track_panel.h"
#include "studio/track_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using studio::TrackView;

// Opens the small timeline below in a TrackView, edits it at a chosen column and row, and checks
// the source text, note and history that result; the last tests check the cells and grid the panel
// draws. Each test that needs a view opens its own, so no state passes between tests. Line
// numbers, columns and times in the expectations are counted from this text: a beat is 1000 and a
// key's time is relative to its clip. Changing a line here therefore shifts expectations in
// several tests.
const std::string Small =
    "param post_strobo Float 82 = 0\n"
    "  clip 4b 8b Linear      # the first\n"
    "    key 0    0.5\n"
    "    key 2b   1.25 ease-in\n"
    "param sky_pink_qx_color Color 90 = 0 0 0\n"
    "  clip 0 8000 Step\n"
    "    key 0 0.1 0.2 0.3\n"
    "param aman_ceiling_qx_bool Bool 115 = 0\n"
    "  clip 0 8b Step\n"
    "    key 0 1\n"
    "param camera_rotation Quat 69 = 0 0 0 1\n"
    "  clip 0 8b Linear\n"
    "    key 0 0 0 0 1\n"
    "param other_strobo Float 83 = 0\n"
    "  clip 0 16b Step\n"
    "    key 0 0\n";

// Columns follow this list, one per component: post_strobo is 0, the colour 1 to 3, the Bool 4,
// the rotation 5 to 8 and other_strobo 9. The tests set view.column by these numbers.
TrackView opened() {
    TrackView view;
    std::string why;
    EXPECT_TRUE(view.open(Small, "test.timeline", why)) << why;
    view.tracks = {"post_strobo", "sky_pink_qx_color", "aman_ceiling_qx_bool", "camera_rotation", "other_strobo"};
    return view;
}

void typeNumber(TrackView& view, const std::string& number) {
    for (char c : number) view.type(c);
}

// Counts lines from 1 and returns the line without its newline. The line must exist: a failed find
// gives npos, and npos + 1 wraps to 0, which starts over at the first line.
std::string lineOf(const TrackView& view, int32_t line) {
    size_t start = 0;
    for (int32_t i = 1; i < line; ++i) start = view.edited.text.find('\n', start) + 1;
    return view.edited.text.substr(start, view.edited.text.find('\n', start) - start);
}

TEST(TrackView, CursorColumnsAndZoom) {
    TrackView view = opened();
    // A colour and a rotation show their components; unknown names are left out.
    view.tracks.push_back("no_such_parameter");
    ASSERT_EQ(view.columns().size(), 1u + 3u + 1u + 4u + 1u);
    EXPECT_EQ(view.columns()[3].parameter, 1);
    EXPECT_EQ(view.columns()[3].component, 2);
    view.moveColumns(-1);
    EXPECT_EQ(view.column, 0);
    view.moveColumns(100);
    EXPECT_EQ(view.column, 9);

    EXPECT_EQ(view.rowLength(), 250);
    // Five rows of 250 make 1250. The second argument is the upper limit, so 1000 rows down would
    // reach 250000 but stop at 10000, and 100 rows up stop at 0.
    view.moveRows(5, 10000);
    EXPECT_EQ(view.row, 1250);
    view.moveRows(-100, 10000);
    EXPECT_EQ(view.row, 0);
    view.moveRows(1000, 10000);
    EXPECT_EQ(view.row, 10000);
    view.setRowAt(1337);
    EXPECT_EQ(view.row, 1250);
    view.changeZoom(-2);  // a beat a row: the cursor stays on the row that holds it
    EXPECT_EQ(view.rowLength(), 1000);
    EXPECT_EQ(view.row, 1000);
    view.changeZoom(100);
    EXPECT_EQ(view.rowLength(), 125);
}

TEST(TrackView, EachEditChangesTheTextAndUndoRedoWalkBackAndForth) {
    TrackView view = opened();
    // Row 5000 becomes key 1b because the clip starts at 4b. The size of a step depends on the
    // value: 0.75 rises by 0.01, 1.25 falls by ten times 0.1 to 0.25, and the colour moves by
    // 0.05. Spacing, ease words and the trailing comment must survive an edit of their line.
    struct Step {
        const char* what;
        int32_t column;
        int32_t row;
        void (*act)(TrackView&);
        int32_t line;          // the line to look at afterwards
        const char* expected;  // that line
    } steps[] = {
        {"a number typed over a key", 0, 4000, [](TrackView& v) { typeNumber(v, "0.75"); v.enter(); }, 3, "    key 0    0.75"},
        {"a number in an empty row of a clip adds a key", 0, 5000, [](TrackView& v) { typeNumber(v, "-2"); v.enter(); }, 4, "    key 1b -2"},
        {"a step up of a Float", 0, 4000, [](TrackView& v) { v.step(1); }, 3, "    key 0    0.76"},
        {"ten steps down", 0, 6000, [](TrackView& v) { v.step(-10); }, 5, "    key 2b   0.25 ease-in"},
        {"a colour's step", 2, 0, [](TrackView& v) { v.step(1); }, 8, "    key 0 0.1 0.25 0.3"},
        {"a Bool toggles", 4, 0, [](TrackView& v) { v.step(1); }, 11, "    key 0 0"},
        {"the ease cycles", 0, 4000, [](TrackView& v) { v.cycleEase(); }, 3, "    key 0    0.76 ease-in"},
        {"and again", 0, 4000, [](TrackView& v) { v.cycleEase(); }, 3, "    key 0    0.76 ease-out"},
        {"the clip's mode", 0, 4000, [](TrackView& v) { v.cycleMode(); }, 2, "  clip 4b 8b Spline      # the first"},
        {"Delete", 0, 5000, [](TrackView& v) { v.remove(); }, 4, "    key 2b   0.25 ease-in"},
    };
    // Holds the untouched text first, so texts[i] is the text after i edits and steps[i - 1] is
    // the edit that produced it.
    std::vector<std::string> texts{view.edited.text};
    for (const Step& s : steps) {
        view.column = s.column;
        view.row = s.row;
        s.act(view);
        EXPECT_FALSE(view.noteIsError) << s.what << ": " << view.note;
        EXPECT_EQ(lineOf(view, s.line), s.expected) << s.what;
        EXPECT_NE(view.edited.text, texts.back()) << s.what;
        texts.push_back(view.edited.text);
    }
    EXPECT_TRUE(view.unsaved());
    for (size_t i = texts.size() - 1; i > 0; --i) {
        ASSERT_TRUE(view.undo());
        EXPECT_EQ(view.edited.text, texts[i - 1]) << "undo of " << steps[i - 1].what;
    }
    EXPECT_FALSE(view.undo());
    EXPECT_FALSE(view.unsaved());
    for (size_t i = 1; i < texts.size(); ++i) {
        ASSERT_TRUE(view.redo());
        EXPECT_EQ(view.edited.text, texts[i]);
    }
    // A new edit forgets what could be redone.
    view.undo();
    // The undo just above took back the Delete, so a redo is available until this new key at 7000
    // is entered.
    view.row = 7000;
    view.column = 0;
    typeNumber(view, "3");
    view.enter();
    EXPECT_FALSE(view.redo());
}

TEST(TrackView, RotationsStayUnitAndRefusalsLeaveTheText) {
    TrackView view = opened();
    view.column = 5;  // the rotation's x
    view.row = 0;
    // A step is 5 degrees, so 18 make 90. A unit quaternion holds the sine and cosine of half the
    // angle, here 45 degrees, so x and w both become the root of 0.5.
    ASSERT_TRUE(view.step(18)) << view.note;  // 90 degrees about x
    const timeline_source::KeySource& key = view.edited.source.parameters[3].clips[0].keys[0];
    EXPECT_NEAR(key.value[0], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(key.value[3], std::sqrt(0.5f), 1e-5f);
    view.column = 8;  // w: no axis to turn about
    EXPECT_FALSE(view.step(1));

    const std::string before = view.edited.text;
    // Each refusal returns false, gives its reason in the note and leaves the text alone. The
    // second case also needs the 0.5 refused in the first to be gone, or Enter would have a number
    // to write. Row 4250 is inside the clip but one row past its first key. The colour's only clip
    // has a single key, at row 0.
    struct Refusal {
        const char* what;
        int32_t column;
        int32_t row;
        bool (*act)(TrackView&);
        const char* note;
    } refusals[] = {
        {"a Bool of 0.5", 4, 0, [](TrackView& v) { typeNumber(v, "0.5"); return v.enter(); }, "must be 0 or 1"},
        {"Enter with nothing typed", 0, 4000, [](TrackView& v) { return v.enter(); }, "type a number"},
        {"a Bool clip made Linear", 4, 0, [](TrackView& v) { return v.cycleMode(); }, "only have Step clips"},
        {"an ease without a key", 0, 4250, [](TrackView& v) { return v.cycleEase(); }, "no key in this row"},
        {"a parameter's only clip", 1, 0, [](TrackView& v) { return v.remove(); }, "has no clip"},
    };
    for (const Refusal& r : refusals) {
        view.column = r.column;
        view.row = r.row;
        EXPECT_FALSE(r.act(view)) << r.what;
        EXPECT_TRUE(view.noteIsError) << r.what;
        EXPECT_NE(view.note.find(r.note), std::string::npos) << r.what << ": " << view.note;
        EXPECT_EQ(view.edited.text, before) << r.what;
    }
}

TEST(TrackView, ABlockIsCopiedAndPastedWithItsFlags) {
    TrackView view = opened();
    view.column = 0;
    view.row = 4000;
    view.mark(true);
    // The block includes both the marked row and the cursor's row, so it takes the keys at 4000
    // and 6000.
    view.row = 6000;
    view.copy();
    EXPECT_EQ(view.note, "2 keys copied");
    EXPECT_FALSE(view.marking);

    // Onto the last track, a Float too, two beats later.
    view.column = 9;
    view.row = 2000;
    ASSERT_TRUE(view.paste()) << view.note;
    const timeline_source::Parameter& other = view.edited.source.parameters[4];
    // The block's first row lands on the cursor and the distances stay: 4000 becomes 2000 and 6000
    // becomes 4000. The clip's own key at 0 is kept, which makes three.
    ASSERT_EQ(other.clips[0].keys.size(), 3u);
    EXPECT_EQ(other.clips[0].keys[1].time, 2000);
    EXPECT_EQ(other.clips[0].keys[1].value[0], 0.5f);
    EXPECT_EQ(other.clips[0].keys[2].time, 4000);
    EXPECT_TRUE(other.clips[0].keys[2].easeIn);
    // One undo takes the whole paste back.
    ASSERT_TRUE(view.undo());
    EXPECT_EQ(view.edited.text, Small);

    view.column = 1;  // a colour
    EXPECT_FALSE(view.paste());
    EXPECT_NE(view.note.find("does not fit 'sky_pink_qx_color'"), std::string::npos) << view.note;
}

// fileChanged returns true whether the text is taken or held back, so callers must look at
// outsideText to tell. Held text waits there until keepFile takes it, which counts as one undoable
// change.
TEST(TrackView, AnOutsideEditIsTakenOrHeldBackButNeverLost) {
    TrackView view = opened();
    std::string why;
    const std::string outside = Small + "# a comment added in the editor\n";
    // Without unsaved edits it is taken at once.
    ASSERT_TRUE(view.fileChanged(outside, why)) << why;
    EXPECT_EQ(view.edited.text, outside);
    EXPECT_FALSE(view.unsaved());

    // With them it waits, and the studio keeps showing the edits.
    view.row = 4000;
    typeNumber(view, "9");
    view.enter();
    const std::string mine = view.edited.text;
    const std::string again = outside + "# another\n";
    ASSERT_TRUE(view.fileChanged(again, why));
    EXPECT_EQ(view.outsideText, again);
    EXPECT_EQ(view.edited.text, mine);
    // Keeping the file's drops the edits, and undo brings them back.
    view.keepFile();
    EXPECT_EQ(view.edited.text, again);
    EXPECT_FALSE(view.unsaved());
    EXPECT_TRUE(view.outsideText.empty());
    ASSERT_TRUE(view.undo());
    EXPECT_EQ(view.edited.text, mine);
    // Keeping one's own is a save.
    view.saved(view.edited.text);
    EXPECT_FALSE(view.unsaved());
}

// The first three steps are a tenth of the value's leading power of ten: 0.632 gives 0.01, 10
// gives 1 and -250 gives 10. Zero has no such power and gets 0.01, 1e-6 stops at 0.001, and a
// colour of 2.4 gets 0.05.
TEST(TrackView, StepsSuitTheValue) {
    struct Case {
        timeline::ValueType type;
        float value;
        float step;
    } cases[] = {
        {timeline::Float, 0.632f, 0.01f}, {timeline::Float, 10.0f, 1.0f}, {timeline::Float, -250.0f, 10.0f},
        {timeline::Float, 0.0f, 0.01f},   {timeline::Float, 1e-6f, 0.001f}, {timeline::Color, 2.4f, 0.05f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(studio::valueStep(c.type, c.value), c.step) << c.value;
}

// Only the word before the first underscore counts, so post_strobo and other_strobo stay apart
// although they share their last word.
TEST(TrackView, GroupsFollowTheNamesFirstWord) {
    TrackView view = opened();
    const auto groups = studio::parameterGroups(view.edited.source);
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0], std::vector<std::string>{"post_strobo"});
    EXPECT_EQ(groups[4], std::vector<std::string>{"other_strobo"});
}

// A cell is eight characters: six for the value, one for the mode (C stands for Spline) and one
// for the ease, with a star when both eases are set. 137 is padded to six, 0.0001234 loses digits,
// and -123456, which needs seven, switches to an exponent.
TEST(TrackPanel, KeyCellsSayValueModeAndEase) {
    struct Case {
        float value;
        timeline::ClipMode mode;
        bool in;
        bool out;
        const char* text;
    } cases[] = {
        {0.632f, timeline::Linear, false, false, "0.632 L "}, {-4.195f, timeline::Step, false, false, "-4.195S "},
        {137.0f, timeline::Spline, true, false, "137   C<"},   {0.0001234f, timeline::Linear, false, true, "0.0001L>"},
        {-123456.0f, timeline::Step, true, true, "-1e+05S*"},
    };
    for (const Case& c : cases) EXPECT_EQ(studio::keyCellText(c.value, c.mode, c.in, c.out), c.text) << c.value;
}

// Where the cursor, a key, an empty row of a clip and the curve's key marks land on the grid.
TEST(TrackPanel, RowsKeysAndTheCurveLandWhereTheLayoutSays) {
    std::ifstream in(std::string(DEMO_SOURCE_DIR) + "/content/images/pixel_font.txt", std::ios::binary);
    const std::string fontText{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    images::PixelFont font;
    std::string error;
    ASSERT_TRUE(images::parsePixelFont(fontText, font, error)) << error;

    TrackView view = opened();
    view.row = 4000;
    studio::TextGrid grid;
    grid.columns = 320;
    grid.rows = 180;
    grid.cells.assign(320 * 180, 0);
    studio::PanelLayout layout;
    studio::layOutTrackPanel(font, view, true, 10, grid, layout);
    // Counts the cells of each kind in a rectangle. The kind is used as the index, so it must be
    // below 16, and the rectangle must lie inside the grid because nothing is clipped.
    const auto kindsIn = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        std::vector<int> seen(16, 0);
        for (int32_t j = y; j < y + h; ++j)
            for (int32_t i = x; i < x + w; ++i) ++seen[grid.cells[static_cast<size_t>(j * grid.columns + i)]];
        return seen;
    };
    const auto count = [](const std::vector<int>& seen, studio::TextKind kind) { return seen[static_cast<size_t>(kind)]; };
    EXPECT_GT(count(kindsIn(0, 0, 320, 10), studio::TextKind::Clear), 320 * 10 - 1) << "nothing above the panel";
    EXPECT_EQ(layout.timeAt(layout.rowTop(4000)), 4000);
    EXPECT_EQ(layout.timeAt(layout.rowTop(4000) + layout.rowHeight - 1), 4000);
    // The key row: its value in text on the cursor's cell; a row without a key in the clip: dim only.
    const int32_t x = layout.columnsLeft;
    const auto keyRow = kindsIn(x, layout.rowTop(4000), layout.columnWidth, layout.rowHeight - 1);
    EXPECT_GT(count(keyRow, studio::TextKind::Text), 10);
    EXPECT_GT(count(keyRow, studio::TextKind::Marked), 10);
    const auto emptyRow = kindsIn(x, layout.rowTop(4500), layout.columnWidth, layout.rowHeight - 1);
    EXPECT_EQ(count(emptyRow, studio::TextKind::Text), 0);
    EXPECT_GT(count(emptyRow, studio::TextKind::Dim), 0);
    EXPECT_GT(count(kindsIn(0, layout.rowTop(4000), x, layout.rowHeight - 1), studio::TextKind::Cursor), 0);
    // The curve of post_strobo: its keys (0.5 at 4b, 1.25 at 6b) marked where the layout puts them.
    ASSERT_GE(layout.curveLeft, 0);
    EXPECT_LE(layout.curveLow, 0.5f);
    EXPECT_GE(layout.curveHigh, 1.25f);
    for (const auto& [t, v] : {std::pair{4000, 0.5f}, std::pair{6000, 1.25f}}) {
        // A mark is a 3 by 3 square centred on the key's point, so a mark one cell off would cover
        // only six of these nine.
        EXPECT_EQ(count(kindsIn(layout.curveX(v) - 1, layout.rowTop(t) - 1, 3, 3), studio::TextKind::KeyMark), 9) << t;
    }
    // Positions are whole cells, so going to x and back may lose up to one cell's share of the
    // value range.
    EXPECT_NEAR(layout.curveValue(layout.curveX(0.8f)), 0.8f, (layout.curveHigh - layout.curveLow) / static_cast<float>(layout.curveWidth));
}

}  // namespace

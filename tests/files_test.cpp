// Reading and writing files: the reader refuses whatever is not a regular file within the limit
// without waiting or reading it, and the writer leaves a target either as it was or whole.
#include "files/new_file.h"
#include "files/read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and removes it afterwards, also when an assertion has
// failed.
class Files : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running at the same time out of
        // each other's folders.
        folder = fs::temp_directory_path() / ("files_test_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so an earlier run that was cut short may have left a folder of
        // this name.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(folder)) all.push_back(entry.path().filename().string());
        // A directory iterator has no set order; sorting lets the list be compared as a whole, so
        // a stray temporary file shows up.
        std::sort(all.begin(), all.end());
        return all;
    }

    fs::path folder;
};

// Reads with the standard library, so the files module is not checked against itself. A file that
// cannot be opened gives an empty string.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Files, TheReaderTakesRegularFilesWithinTheLimitAndRefusesTheRestAtOnce) {
    using files::ReadOutcome;
    struct Case {
        const char* name;
        // Puts the case's object at the given path, which is empty when this is called.
        void (*make)(const fs::path&);
        ReadOutcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"a file at the limit", [](const fs::path& p) { std::ofstream(p) << std::string(100, 'x'); }, ReadOutcome::Read, ""},
        {"an empty file", [](const fs::path& p) { std::ofstream{p}; }, ReadOutcome::Read, ""},
        {"nothing", [](const fs::path&) {}, ReadOutcome::Missing, "No such file or directory"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, ReadOutcome::NotAFile, "is a folder, not a file"},
        {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, ReadOutcome::NotAFile,
         "is not a regular file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, ReadOutcome::NotAFile,
         "is not a regular file"},
        {"one byte over the limit", [](const fs::path& p) { std::ofstream(p) << std::string(101, 'x'); },
         ReadOutcome::TooLarge, "holds more than 100 bytes"},
        {"a 64 GiB sparse file", [](const fs::path& p) {
             // Only the length is set, so the file takes next to no disk space, while a reader
             // that went through it before checking the limit would take very long.
             std::ofstream{p};
             fs::resize_file(p, std::uintmax_t{64} << 30);
         },
         ReadOutcome::TooLarge, "holds more than 100 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "file";
        // Removes what the previous case made; for a link this takes the link and not the device
        // it names.
        fs::remove_all(path);
        c.make(path);
        // The old content shows whether a refusal empties the output instead of leaving stale
        // bytes in it.
        std::string bytes = "left over", reason;
        EXPECT_EQ(files::readFile(path, 100, bytes, reason), c.outcome);
        // The reason only has to contain the expected text; an empty expectation matches whatever
        // it holds.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (c.outcome == ReadOutcome::Read) {
            EXPECT_EQ(bytes, bytesOf(path));
        } else {
            EXPECT_EQ(bytes, "");
        }
    }
}

TEST(ByteOrderMark, OnlyALeadingMarkIsDropped) {
    // The escape \xBF ends at the p because p is no hex digit; a word starting with a to f would
    // be read as part of it.
    EXPECT_EQ(files::withoutByteOrderMark("\xEF\xBB\xBFparam"), "param");
    EXPECT_EQ(files::withoutByteOrderMark("param\xEF\xBB\xBF"), "param\xEF\xBB\xBF");
    // Two of the mark's three bytes are not a mark, so they stay.
    EXPECT_EQ(files::withoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(files::withoutByteOrderMark(""), "");
}

TEST_F(Files, AReplacedFileIsWholeAndTwoWritersNeverShareATemporaryFile) {
    const fs::path target = folder / "out.cpp";
    std::ofstream(target) << "old";
    files::NewFile first, second;
    std::string reason;
    ASSERT_TRUE(files::openNewFile(target, first, reason)) << reason;
    // Both writers are open on the same target at once, which is what puts the uniqueness of the
    // temporary names to the test.
    ASSERT_TRUE(files::openNewFile(target, second, reason)) << reason;
    EXPECT_NE(first.temporary, second.temporary);
    EXPECT_EQ(first.temporary.parent_path(), folder) << "beside the target, so the rename stays on its disk";
    EXPECT_EQ(files::temporaryFileOwner(first.temporary.filename().string()), static_cast<long>(getpid()));
    ASSERT_TRUE(files::writeToNewFile(first, "first", 5, reason)) << reason;
    ASSERT_TRUE(files::writeToNewFile(second, "second", 6, reason)) << reason;
    EXPECT_EQ(bytesOf(target), "old") << "untouched until a writer is done";
    // Giving up one writer must touch neither the target nor the other's temporary file, which is
    // committed next.
    files::discardNewFile(second);
    EXPECT_EQ(bytesOf(target), "old");
    ASSERT_TRUE(files::commitNewFile(first, reason)) << reason;
    EXPECT_EQ(bytesOf(target), "first");
    EXPECT_EQ(names(), std::vector<std::string>{"out.cpp"}) << "no temporary file is left";

    // The same replacement in a single call, which must also leave nothing beside the target.
    ASSERT_TRUE(files::replaceFile(target, "third", reason)) << reason;
    EXPECT_EQ(bytesOf(target), "third");
    EXPECT_EQ(names(), std::vector<std::string>{"out.cpp"});
}

TEST_F(Files, ADeviceIsWrittenInPlaceAndAFullOneSaysSo) {
    std::string reason;
    EXPECT_TRUE(files::replaceFile("/dev/null", "bytes", reason)) << reason;
    // Still a device: renaming a finished temporary file over it would have left a regular file
    // here.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Linux fails each write to /dev/full with "no space left", so a full disk can be tested
    // without filling one.
    EXPECT_FALSE(files::replaceFile("/dev/full", "bytes", reason));
    EXPECT_EQ(reason, "the disk is full");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    const fs::path link = folder / "link";
    std::ofstream(folder / "real") << "old";
    fs::create_symlink(folder / "real", link);
    ASSERT_TRUE(files::replaceFile(link, "new", reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(link)) << "a link stays a link; the file it names is replaced";
    EXPECT_EQ(bytesOf(folder / "real"), "new");

    // A missing folder is reported, not created.
    EXPECT_FALSE(files::replaceFile(folder / "missing" / "out", "bytes", reason));
    EXPECT_EQ(reason, "its folder does not exist");
}

TEST(TemporaryFiles, TheOwnerIsReadFromTheName) {
    // The digits after ".tmp" are the owner's process id, and may be followed by a dash and more,
    // or by nothing. Without the marker, without digits, or with a letter straight after them, the
    // answer is -1.
    EXPECT_EQ(files::temporaryFileOwner("ibl-00ff.bin.tmp1234-5a"), 1234);
    EXPECT_EQ(files::temporaryFileOwner("ibl-00ff.bin.tmp1234"), 1234);
    EXPECT_EQ(files::temporaryFileOwner("ibl-00ff.bin"), -1);
    EXPECT_EQ(files::temporaryFileOwner("ibl-00ff.bin.tmpx"), -1);
    EXPECT_EQ(files::temporaryFileOwner("notes.tmp12x"), -1);
    EXPECT_TRUE(files::processRunning(getpid()));
    // Linux process ids stay below 4194304, so no process can have this one.
    EXPECT_FALSE(files::processRunning(99999999));
}

}  // namespace

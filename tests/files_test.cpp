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

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and removes it afterwards. The process id and the
// test's name are in the path, so test programs running side by side do not meet.
class Files : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("files_test_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have died before its TearDown; its files would
        // upset the tests that list the folder. Removing a path that does not exist is no error.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Directory iteration has no defined order, so the names are sorted to be comparable with a
    // fixed list.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(folder)) all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

    fs::path folder;
};

// A file that cannot be opened reads as no bytes, so comparing with non-empty content also fails
// when the file is gone. Links are followed.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Files, TheReaderTakesRegularFilesWithinTheLimitAndRefusesTheRestAtOnce) {
    using files::ReadOutcome;
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        ReadOutcome outcome;
        // A part of the message to look for, not the whole of it.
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
             // Extending an empty file sets its length without writing data, so the case is cheap
             // where the file system keeps holes. 64 << 30 does not fit in 32 bits, hence the wide
             // type.
             std::ofstream{p};
             fs::resize_file(p, std::uintmax_t{64} << 30);
         },
         ReadOutcome::TooLarge, "holds more than 100 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "file";
        // The cases share one path, so what the previous one made has to go first. For the link
        // this removes the link, not the device it names.
        fs::remove_all(path);
        c.make(path);
        // Starts non-empty so that a refusal which forgets to clear the output is noticed.
        std::string bytes = "left over", reason;
        // The limit itself is allowed: 100 bytes are read and 101 refused. Opening a FIFO in the
        // ordinary way waits for a writer, so a reader that did so would hang here instead of
        // failing.
        EXPECT_EQ(files::readFile(path, 100, bytes, reason), c.outcome);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (c.outcome == ReadOutcome::Read) {
            EXPECT_EQ(bytes, bytesOf(path));
        } else {
            EXPECT_EQ(bytes, "");
        }
    }
}

TEST(ByteOrderMark, OnlyALeadingMarkIsDropped) {
    // The hex escape ends at the p only because p is no hex digit; text beginning with a to f
    // would be swallowed into the last byte and need a split literal.
    EXPECT_EQ(files::withoutByteOrderMark("\xEF\xBB\xBFparam"), "param");
    EXPECT_EQ(files::withoutByteOrderMark("param\xEF\xBB\xBF"), "param\xEF\xBB\xBF");
    // Two of the mark's three bytes are not a mark and stay.
    EXPECT_EQ(files::withoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(files::withoutByteOrderMark(""), "");
}

TEST_F(Files, AReplacedFileIsWholeAndTwoWritersNeverShareATemporaryFile) {
    const fs::path target = folder / "out.cpp";
    std::ofstream(target) << "old";
    // Both writers are open on the same target at once, so a temporary name derived from the
    // target alone would make them collide.
    files::NewFile first, second;
    std::string reason;
    ASSERT_TRUE(files::openNewFile(target, first, reason)) << reason;
    ASSERT_TRUE(files::openNewFile(target, second, reason)) << reason;
    EXPECT_NE(first.temporary, second.temporary);
    EXPECT_EQ(first.temporary.parent_path(), folder) << "beside the target, so the rename stays on its disk";
    EXPECT_TRUE(files::isTemporaryName(first.temporary.filename().string())) << first.temporary;
    ASSERT_TRUE(files::writeToNewFile(first, "first", 5, reason)) << reason;
    ASSERT_TRUE(files::writeToNewFile(second, "second", 6, reason)) << reason;
    EXPECT_EQ(bytesOf(target), "old") << "untouched until a writer is done";
    // Giving up one writer must touch neither the target nor the other writer's file, which is
    // committed next.
    files::discardNewFile(second);
    EXPECT_EQ(bytesOf(target), "old");
    ASSERT_TRUE(files::commitNewFile(first, reason)) << reason;
    EXPECT_EQ(bytesOf(target), "first");
    EXPECT_EQ(names(), std::vector<std::string>{"out.cpp"}) << "no temporary file is left";

    ASSERT_TRUE(files::replaceFile(target, "third", reason)) << reason;
    EXPECT_EQ(bytesOf(target), "third");
    EXPECT_EQ(names(), std::vector<std::string>{"out.cpp"});
}

TEST_F(Files, ADeviceIsWrittenInPlaceAndAFullOneSaysSo) {
    std::string reason;
    EXPECT_TRUE(files::replaceFile("/dev/null", "bytes", reason)) << reason;
    // With enough rights, a rename over the device would succeed and leave a regular file in its
    // place; the type is checked to show the write went into the device.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Linux answers every write to /dev/full with the error for no space left, which gives the
    // full-disk message without filling a disk.
    EXPECT_FALSE(files::replaceFile("/dev/full", "bytes", reason));
    EXPECT_EQ(reason, "the disk is full");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    const fs::path link = folder / "link";
    std::ofstream(folder / "real") << "old";
    fs::create_symlink(folder / "real", link);
    // Renaming onto the link's own path would replace the link and leave the real file old, so the
    // writer has to resolve the link first.
    ASSERT_TRUE(files::replaceFile(link, "new", reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(link)) << "a link stays a link; the file it names is replaced";
    EXPECT_EQ(bytesOf(folder / "real"), "new");

    // The missing folder is reported, not created.
    EXPECT_FALSE(files::replaceFile(folder / "missing" / "out", "bytes", reason));
    EXPECT_EQ(reason, "its folder does not exist");
}

// A stopped writer's file is removed only when it has the exact form of one and its lock is free:
// the user's files whose names merely look alike stay byte for byte, and so does a live writer's,
// whichever process holds it.
TEST_F(Files, TheTidyUpRemovesOnlyGoneWritersFiles) {
    // Near misses of the form .writing- plus eight letters or digits: among them are three
    // characters, ten, an underscore among the eight, and a prefix before the dot. Each file holds
    // its own name, so the check after the tidy-up can tell that its content is intact.
    const std::string users[] = {"out.mp4.tmp999999-notes.txt", "out.mp4.tmp4000-final-version.mp4", "out.mp4.bak.tmp123-x",
                                 "out.mp4 copy.tmp55-1", "out.mp4.tmp0-zero", ".writing-abc", ".writing-0123456789",
                                 ".writing-01234_67", "x.writing-01234567"};
    for (const std::string& name : users) std::ofstream(folder / name) << name;
    // The right form with nobody holding a lock on it: the one file here that the first tidy-up
    // may take.
    std::ofstream(folder / ".writing-Gone0001") << "a killed writer's";
    // These three have names of the right form but are a FIFO, a link and a folder, so the name
    // alone must not decide.
    ASSERT_EQ(mkfifo((folder / ".writing-Fifo0001").c_str(), 0600), 0);
    fs::create_symlink(folder / "out.mp4.tmp0-zero", folder / ".writing-Link0001");
    fs::create_directory(folder / ".writing-Dir00001");

    files::NewFile mine, child;
    std::string reason;
    ASSERT_TRUE(files::openNewFile(folder / "out.mp4", mine, reason)) << reason;
    // Another process holds the other one's lock, as a writer on another machine would.
    int ready[2];
    // The child reports its file's name through the pipe. Reading it also makes the parent wait
    // until the child holds its lock.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        files::NewFile held;
        std::string ignored;
        const bool opened = files::openScratchFile(folder, held, ignored);
        // If opening fails, the terminating NUL is still sent, so the parent's read returns and
        // its check on the first character fails the test instead of waiting.
        const std::string name = opened ? held.temporary.filename().string() : "";
        (void)!write(ready[1], name.c_str(), name.size() + 1);
        // Keeps the process, and with it the lock, alive until the parent kills it. _exit avoids
        // running the test program's own clean-up a second time in the child.
        pause();
        _exit(0);
    }
    char name[64] = {};
    ASSERT_GT(read(ready[0], name, sizeof name), 0);
    ASSERT_NE(name[0], '\0');
    EXPECT_EQ(files::removeDeadWritersFiles(folder), 1);
    EXPECT_FALSE(fs::exists(folder / ".writing-Gone0001"));
    EXPECT_TRUE(fs::exists(mine.temporary)) << "this process's file in the making stays";
    EXPECT_TRUE(fs::exists(folder / name)) << "a running writer's file stays";
    for (const std::string& user : users) EXPECT_EQ(bytesOf(folder / user), user);
    // symlink_status looks at the entry itself; following the link would answer for the file it
    // names.
    for (const char* odd : {".writing-Fifo0001", ".writing-Link0001", ".writing-Dir00001"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / odd))) << odd << " is no file in the making";

    kill(holder, SIGKILL);
    // kill only sends the signal. Once waitpid returns, the child is gone and its descriptors are
    // closed, so the lock is free before the next tidy-up looks.
    waitpid(holder, nullptr, 0);
    // Only the child's file is counted; this process's own is still open and stays.
    EXPECT_EQ(files::removeDeadWritersFiles(folder), 1) << "the killed writer's lock went with it";
    EXPECT_FALSE(fs::exists(folder / name));
    files::discardNewFile(mine);
    close(ready[0]);
    close(ready[1]);
}

// A file the program makes for itself is a fresh one: a link or a device already at a name of
// that form is never followed or written, and a replaced file keeps its permissions.
TEST_F(Files, AScratchFileIsFreshAndAReplacedFileKeepsItsMode) {
    files::NewFile scratch;
    std::string reason;
    ASSERT_TRUE(files::openScratchFile(folder, scratch, reason)) << reason;
    struct stat status {};
    // lstat does not follow links, so a link at the temporary name would show up as one. A link
    // count of 1 means the file has no second name.
    ASSERT_EQ(lstat(scratch.temporary.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_nlink, 1u);
    ASSERT_TRUE(files::writeToNewFile(scratch, "abc", 3, reason)) << reason;
    // Closing finishes the writing but keeps the file under its temporary name, where it can be
    // read until it is discarded.
    ASSERT_TRUE(files::closeNewFile(scratch, reason)) << reason;
    EXPECT_EQ(bytesOf(scratch.temporary), "abc");
    // Copied before the discard, so the check does not depend on what that leaves in the object.
    const fs::path made = scratch.temporary;
    files::discardNewFile(scratch);
    EXPECT_FALSE(fs::exists(made));

    const fs::path still = folder / "still.png";
    std::ofstream(still) << "private";
    // Set explicitly, since the default mode depends on the umask. Under a common one of 022 a
    // newly made replacement would be readable by others, which the check below would catch.
    fs::permissions(still, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(files::replaceFile(still, "new", reason)) << reason;
    EXPECT_EQ(fs::status(still).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const fs::path block = "/dev/loop0";
    // Runs only where this device exists; elsewhere the step is passed over.
    if (fs::is_block_file(block)) {
        EXPECT_FALSE(files::openNewFile(block, scratch, reason));
        EXPECT_EQ(reason, "it is a disk device, not a file");
    }
}

// A name is taken only when free: what is there stays, and the file waits for another name.
TEST_F(Files, CommittingAsANameNeverReplaces) {
    std::ofstream(folder / "taken") << "complete";
    files::NewFile file;
    std::string reason;
    // Opening for a name that is already taken is allowed; it is the commit that refuses.
    ASSERT_TRUE(files::openNewFile(folder / "taken", file, reason)) << reason;
    ASSERT_TRUE(files::writeToNewFile(file, "part", 4, reason)) << reason;
    EXPECT_FALSE(files::commitNewFileAs(file, folder / "taken", reason));
    EXPECT_EQ(bytesOf(folder / "taken"), "complete");
    // The refused commit kept the temporary file and its bytes, so the same object can be
    // committed under another name without writing again.
    ASSERT_TRUE(files::commitNewFileAs(file, folder / "free", reason)) << reason;
    EXPECT_EQ(bytesOf(folder / "free"), "part");
    EXPECT_EQ(names(), (std::vector<std::string>{"free", "taken"}));
}

}  // namespace

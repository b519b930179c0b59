// Files built into a program by demo_embed: each holds the file's bytes as on disk, then a NUL, at
// an address aligned to 16 bytes, and names the file as it was given.
#include "embedded/embed_test_files.h"
#include "files/read_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Case {
    const EmbeddedFile& file;
    std::string path;  // as the program names it
    std::string onDisk;
};

// A file inside the source tree is named relative to it, any other by its whole path.
std::string nameOf(const std::string& path) {
    const std::string tree = DEMO_SOURCE_DIR "/";
    return path.compare(0, tree.size(), tree) == 0 ? path.substr(tree.size()) : path;
}

TEST(EmbeddedFiles, HoldTheFileThenANulAndNameIt) {
    const std::string tree = DEMO_SOURCE_DIR "/";
    const Case cases[] = {
        {embed_test::files::all_bytes, "tests/embed_fixtures/all_bytes.bin", tree + "tests/embed_fixtures/all_bytes.bin"},
        {embed_test::files::empty, "tests/embed_fixtures/empty.txt", tree + "tests/embed_fixtures/empty.txt"},
        {embed_test::files::odd_length, "tests/embed_fixtures/odd_length.txt", tree + "tests/embed_fixtures/odd_length.txt"},
        // In the build tree, as the rendered music and pictures are.
        {embed_test::files::built, nameOf(EMBED_TEST_BUILT_FILE), EMBED_TEST_BUILT_FILE},
    };
    for (const Case& c : cases) {
        std::string bytes, reason;
        ASSERT_EQ(files::readFile(c.onDisk, 1 << 20, bytes, reason), files::ReadOutcome::Read) << c.onDisk << ": " << reason;
        EXPECT_EQ(std::string(c.file.name), c.path);
        ASSERT_EQ(c.file.size, bytes.size()) << c.path;
        EXPECT_EQ(std::string(c.file.text(), c.file.size), bytes) << c.path;
        EXPECT_EQ(c.file.data[c.file.size], 0) << c.path;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c.file.data) % 16, 0u) << c.path;
    }
}

// The fixture that carries every byte value, each in its place.
TEST(EmbeddedFiles, KeepEveryByteValue) {
    ASSERT_EQ(embed_test::files::all_bytes.size, 256u);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(embed_test::files::all_bytes.data[i], i) << "byte " << i;
}

}  // namespace

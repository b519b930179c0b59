// The lighting-map cache against what a folder on disk can hold in an entry's place, and its
// housekeeping: a bounded number of entries and no temporary file left by a writer that is gone.
#include "render/show_parts.h"
#include "render/ibl_cache.h"

#include "gl/gl.h"

#include "files/new_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class IblCache : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("ibl_cache_test_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }

    // Loads the maps of `settings` through the cache and answers where they came from.
    IblSource load(const IblSettings& settings) {
        std::string error;
        EXPECT_TRUE(show.relight(settings, folder.string(), warning, error)) << error;
        return show.iblSource();
    }
    fs::path entryOf(const IblSettings& settings) const {
        return folder / ("ibl-" + iblCacheKey(showState(show).probes.data(), SceneCount, settings) + ".bin");
    }

    void TearDown() override {
        show.release();
        fs::remove_all(folder);
    }

    Show show;  // its probes and lighting filters
    fs::path folder;
    std::string warning;
};

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whatever stands where an entry belongs is damaged: it is never read past the entry's size, never
// waited on, and the maps are drawn and stored over it as a proper entry.
TEST_F(IblCache, AnythingButASoundEntryIsDrawnAgainAndReplaced) {
    const IblSettings settings = quickIblSettings();
    const fs::path entry = entryOf(settings);
    ASSERT_EQ(load(settings), IblSource::Drawn);
    const std::string sound = bytesOf(entry);
    ASSERT_FALSE(sound.empty());

    struct Damage {
        const char* name;
        void (*make)(const fs::path& entry, const std::string& sound);
    };
    const Damage damages[] = {
        {"a folder", [](const fs::path& p, const std::string&) { fs::create_directory(p); }},
        {"a FIFO", [](const fs::path& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [](const fs::path& p, const std::string&) { fs::create_symlink("/dev/zero", p); }},
        {"a link to /dev/urandom", [](const fs::path& p, const std::string&) { fs::create_symlink("/dev/urandom", p); }},
        {"a 64 GiB sparse file", [](const fs::path& p, const std::string&) {
             std::ofstream{p};
             fs::resize_file(p, std::uintmax_t{64} << 30);
         }},
        {"truncated", [](const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s.substr(0, s.size() - 100); }},
        {"one byte flipped", [](const fs::path& p, const std::string& s) {
             std::string flipped = s;
             flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0xff);
             std::ofstream(p, std::ios::binary) << flipped;
         }},
        {"empty", [](const fs::path& p, const std::string&) { std::ofstream{p}; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        fs::remove_all(entry);
        damage.make(entry, sound);
        EXPECT_EQ(load(settings), IblSource::Replaced);
        EXPECT_EQ(warning, "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry))) << "a file of its own, not what stood there";
        EXPECT_EQ(bytesOf(entry), sound);
        EXPECT_EQ(load(settings), IblSource::Cache);
    }
}

// Every sky saved in the studio makes an entry; the folder keeps the most recently used ones, and
// clears away the files in the making whose writers are gone (nobody holds their lock), and no
// other file.
TEST_F(IblCache, TheFolderKeepsTheRecentEntriesAndNoLeftoverOfADeadWriter) {
    const IblSettings first = quickIblSettings();
    ASSERT_EQ(load(first), IblSource::Drawn);

    fs::create_directories(folder);
    const auto leftover = [&](const std::string& name) {
        const fs::path path = folder / name;
        std::ofstream(path) << "half an entry";
        return path;
    };
    const fs::path deadWriter = leftover(".writing-0123abcd");
    const fs::path usersOwn = leftover(".writing-0123abc");
    const fs::path oldStyle = leftover("ibl-0123456789abcdef.bin.tmp99999999-1");
    files::NewFile live;
    std::string reason;
    ASSERT_TRUE(files::openNewFile(folder / "ibl-0123456789abcdef.bin", live, reason)) << reason;
    const fs::path other = leftover("notes.txt");

    // Sky after sky: each a new entry; the first is used again in between, so it stays.
    std::vector<fs::path> entries;
    for (int32_t samples : {17, 18, 19, 20}) {
        IblSettings sky = first;
        sky.prefilterSamples = samples;
        EXPECT_EQ(load(sky), IblSource::Drawn) << samples;
        entries.push_back(entryOf(sky));
        if (samples == 18) {
            EXPECT_EQ(load(first), IblSource::Cache);
        }
    }
    int32_t kept = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        kept += name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0 ? 1 : 0;
    }
    EXPECT_EQ(kept, CachedEntries);
    EXPECT_TRUE(fs::exists(entryOf(first))) << "used recently";
    EXPECT_TRUE(fs::exists(entries[3]));
    EXPECT_TRUE(fs::exists(entries[2]));
    EXPECT_FALSE(fs::exists(entries[0]));
    EXPECT_FALSE(fs::exists(entries[1]));

    EXPECT_FALSE(fs::exists(deadWriter));
    EXPECT_TRUE(fs::exists(live.temporary)) << "a running writer's file is left to it";
    files::discardNewFile(live);
    for (const fs::path& path : {usersOwn, oldStyle, other}) EXPECT_TRUE(fs::exists(path)) << path << " is not a writer's";
}

// Maps that could not be stored are said to be drawn, not "drawn and stored".
TEST_F(IblCache, MapsThatCannotBeStoredSaySo) {
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file where the cache folder should be";
    EXPECT_EQ(load(quickIblSettings()), IblSource::Unstored);
    EXPECT_NE(warning.find("could not store the lighting maps"), std::string::npos) << warning;
    EXPECT_EQ(std::string(iblSourceText(IblSource::Unstored)), "drawn, but not stored in the cache");
    fs::remove(folder);
}

}  // namespace

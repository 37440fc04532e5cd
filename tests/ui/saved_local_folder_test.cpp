// The saved local folder file: its bytes, and every way a damaged or stale
// file keeps the default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/saved_local_folder.h"

namespace vp::ui {
namespace {

namespace fs = std::filesystem;

class SavedLocalFolder : public ::testing::Test {
protected:
    // One folder a test: CTest runs the tests of this file side by side.
    fs::path folder = fs::path(::testing::TempDir()) /
                      ("saved-folder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path file = folder / "VRTCFG.dat";

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    std::string bytes() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeBytes(const std::string& content) const { std::ofstream(file, std::ios::binary) << content; }
};

TEST_F(SavedLocalFolder, LayoutOfASavedFolder) {
    SaveLocalFolder(file, "C:\\RUD\\");
    EXPECT_EQ(bytes(), std::string("VRTCFG\0\x07" "C:\\RUD\\\0\x07", 17));
}

TEST_F(SavedLocalFolder, RoundTripAndFoldersThatWentAway) {
    const fs::path kept = folder / "kept";
    fs::create_directories(kept);
    SaveLocalFolder(file, kept.string() + "/");
    EXPECT_EQ(LoadLocalFolder(file), kept.string() + "/");

    fs::remove(kept);
    EXPECT_EQ(LoadLocalFolder(file), "[My Computer]");

    SaveLocalFolder(file, "[My Computer]");
    EXPECT_EQ(LoadLocalFolder(file), "[My Computer]");
    // The root is one character, which the layout cannot carry back: the
    // caller's default (the root) stays.
    SaveLocalFolder(file, "/");
    EXPECT_EQ(LoadLocalFolder(file), std::nullopt);
}

TEST_F(SavedLocalFolder, DamagedFilesAreIgnored) {
    EXPECT_EQ(LoadLocalFolder(file), std::nullopt);  // missing
    const std::string good("VRTCFG\0\x03/a/\0\x03", 13);
    const std::string damaged[] = {
        std::string("VRTCFG\0\x03/a/\0\x04", 13),  // last byte does not repeat L
        std::string("VRTCFG\0\x03/a/\x01\x03", 13),  // no terminator after the text
        std::string("VRTCFX\0\x03/a/\0\x03", 13),
        std::string("VRTCFG\x01\x03/a/\0\x03", 13),
        std::string("VRTCFG\0\x01/\0\x01", 11),      // L must exceed 1
        std::string("VRTCFG\0\x90", 8),              // L read as a signed byte is negative
        good.substr(0, 12),                          // short
    };
    for (const std::string& content : damaged) {
        writeBytes(content);
        EXPECT_EQ(LoadLocalFolder(file), std::nullopt);
    }
}

TEST_F(SavedLocalFolder, LongFoldersAreSavedAsTheirNearestFittingFolder) {
    fs::path deep = folder;
    while (deep.string().size() < 300) {
        deep /= "a-rather-long-folder-name";
    }
    fs::create_directories(deep);
    SaveLocalFolder(file, deep.string() + "/");
    const auto loaded = LoadLocalFolder(file);
    ASSERT_TRUE(loaded);
    EXPECT_LE(loaded->size(), 127u);
    EXPECT_TRUE((deep.string() + "/").starts_with(*loaded)) << *loaded;
    EXPECT_TRUE(loaded->ends_with("/"));
}

}  // namespace
}  // namespace vp::ui

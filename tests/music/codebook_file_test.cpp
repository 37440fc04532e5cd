// Reading the trained codebooks from a file image: byte order, the exact
// size, the known rows as a guard, and files that are not what they claim.
#include "codebook_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "codebook_image.h"

namespace vp::music {
namespace {

using testing::CodebookImage;
using testing::ScratchDirectory;
using testing::TrainedStandInCodebooks;
using testing::WriteFile;

TEST(DecodeCodebookImage, ReadsBigEndianRowMajorTables) {
    const Codebooks wanted = TrainedStandInCodebooks();
    Codebooks books = BuiltInCodebooks();
    ASSERT_EQ(DecodeCodebookImage(CodebookImage(wanted), books), CodebookFileStatus::Loaded);
    EXPECT_EQ(books.codebook8, wanted.codebook8);
    EXPECT_EQ(books.codebook4, wanted.codebook4);

    // Row 4 of Codebook8 starts right after the 32 values of rows 0-3, and
    // Codebook4 right after the 2,048 values of Codebook8.
    const std::vector<std::uint8_t> image = CodebookImage(wanted);
    const auto valueAt = [&image](std::size_t index) {
        // Values are counted across both tables in row-major order, two bytes each with the high
        // byte first; Codebook4 row 7, value 3 is therefore value 2048 + 28 + 3 = 2079.
        return static_cast<Word16>((image[2 * index] << 8) | image[2 * index + 1]);
    };
    EXPECT_EQ(valueAt(32), wanted.codebook8[4][0]);
    EXPECT_EQ(valueAt(2048 + 4 * 7 + 3), wanted.codebook4[7][3]);
    EXPECT_EQ(image[0], 0xFA);  // -1378 = 0xFA9E, high byte first
    EXPECT_EQ(image[1], 0x9E);
}

TEST(DecodeCodebookImage, RefusesWrongSizesAndForeignContent) {
    const std::vector<std::uint8_t> good = CodebookImage(TrainedStandInCodebooks());
    const Codebooks before = BuiltInCodebooks();

    // One byte short, one byte over, empty and half size must all fail on size alone; growing the
    // image pads it with zeros, and the unchanged tables show that a refusal writes nothing.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{6143}, std::size_t{6145}, std::size_t{3072}}) {
        std::vector<std::uint8_t> image = good;
        image.resize(size, 0);
        Codebooks books = before;
        EXPECT_EQ(DecodeCodebookImage(image, books), CodebookFileStatus::WrongSize) << size;
        EXPECT_EQ(books.codebook8, before.codebook8);
    }

    // Byte-swapped, the image keeps its exact size, so only the comparison with the known rows can
    // catch it.
    std::vector<std::uint8_t> swapped = good;  // written little-endian by mistake
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    std::vector<std::uint8_t> changedRow255 = good;
    // TrainedStandInCodebooks keeps rows 0-3 and 255 equal to the built-in tables, so flipping the
    // low bit of value 2047 (Codebook8 row 255) or of value 2048 (Codebook4 row 0) must fail as a
    // known-row mismatch and leave both tables untouched.
    changedRow255[2 * (255 * 8 + 7) + 1] ^= 1;  // last value of Codebook8 row 255
    std::vector<std::uint8_t> changedCodebook4 = good;
    changedCodebook4[2 * 2048 + 1] ^= 1;  // first value of Codebook4 row 0
    for (const auto* image : {&swapped, &changedRow255, &changedCodebook4}) {
        Codebooks books = before;
        EXPECT_EQ(DecodeCodebookImage(*image, books), CodebookFileStatus::KnownRowsDiffer);
        EXPECT_EQ(books.codebook8, before.codebook8);
        EXPECT_EQ(books.codebook4, before.codebook4);
    }
}

// The failures come first so the tables can be checked as still built-in afterwards; a missing
// path and a directory both report Unreadable, while a regular file one byte too long reports
// WrongSize.
TEST(ReadCodebookFile, ReadsOnlyRegularFilesOfTheExactSize) {
    ScratchDirectory dir;
    const std::vector<std::uint8_t> good = CodebookImage(TrainedStandInCodebooks());
    WriteFile(dir.path() / "good.bin", good);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    WriteFile(dir.path() / "long.bin", longer);
    std::filesystem::create_directory(dir.path() / "folder.bin");

    Codebooks books = BuiltInCodebooks();
    EXPECT_EQ(ReadCodebookFile((dir.path() / "missing.bin").string(), books),
              CodebookFileStatus::Unreadable);
    EXPECT_EQ(ReadCodebookFile((dir.path() / "folder.bin").string(), books),
              CodebookFileStatus::Unreadable);
    EXPECT_EQ(ReadCodebookFile((dir.path() / "long.bin").string(), books),
              CodebookFileStatus::WrongSize);
    EXPECT_EQ(books.codebook8, BuiltInCodebooks().codebook8);
    EXPECT_EQ(ReadCodebookFile((dir.path() / "good.bin").string(), books),
              CodebookFileStatus::Loaded);
    EXPECT_EQ(books.codebook8, TrainedStandInCodebooks().codebook8);
}

// With the variable set to an empty string, the result must equal the one with the variable
// removed; when that fallback path is non-empty, its last component must be the codebook file
// name.
TEST(CodebookFilePath, EnvironmentVariableComesFirst) {
    ::setenv(kCodebookEnvironmentVariable, "/some/where/tables.bin", 1);
    EXPECT_EQ(CodebookFilePath(&kCodebookFileSize), "/some/where/tables.bin");
    ::setenv(kCodebookEnvironmentVariable, "", 1);  // empty counts as unset
    const std::string beside = CodebookFilePath(&kCodebookFileSize);
    ::unsetenv(kCodebookEnvironmentVariable);
    EXPECT_EQ(beside, CodebookFilePath(&kCodebookFileSize));
    if (!beside.empty()) {
        EXPECT_EQ(std::filesystem::path(beside).filename(), kCodebookFileName);
    }
}

}  // namespace
}  // namespace vp::music

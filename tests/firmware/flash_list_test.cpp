// The flash list file and the image blocks built from it.
#include <gtest/gtest.h>

#include "flash_image.h"
#include "flash_list.h"

namespace vp::firmware {
namespace {

TEST(FlashList, FirstLineMustBeginWithTheSignature) {
    EXPECT_TRUE(ParseFlashList("[RUD] firmware 2.1\nvoice.bin 10\n").has_value());
    EXPECT_FALSE(ParseFlashList("RUD\nvoice.bin 10\n").has_value());
    EXPECT_FALSE(ParseFlashList("").has_value());
    EXPECT_EQ(ParseFlashList("[RUD]").value().size(), 0u);
}

TEST(FlashList, EntriesTokensAndAddresses) {
    const auto entries = ParseFlashList("[RUD]\r\nvoice.bin, 1F0000\r\n\r\n \t \nboot.bin\t0\n");
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].fileName, "voice.bin");
    EXPECT_EQ((*entries)[0].targetAddress, 0x1F0000u);
    EXPECT_EQ((*entries)[1].fileName, "boot.bin");
    EXPECT_EQ((*entries)[1].targetAddress, 0u);
    // "%06x" takes at most six digits.
    EXPECT_EQ(ParseFlashList("[RUD]\na 12345678\n")->at(0).targetAddress, 0x123456u);
}

TEST(FlashList, MalformedLinesMakeTheListInvalid) {
    for (const char* text : {"[RUD]\nonly-one-token\n", "[RUD]\na 10 extra\n",
                             "[RUD]\nimage.bin zz\n", "[RUD]\nok.bin 10\nbad line here\n"}) {
        EXPECT_FALSE(ParseFlashList(text).has_value()) << text;
    }
}

TEST(FlashList, TwelveEntriesAtMostAndReadsOf59Characters) {
    std::string text = "[RUD]\n";
    for (int i = 0; i < 13; ++i) {
        text += "image" + std::to_string(i) + ".bin " + std::to_string(i) + "\n";
    }
    text += "not read at all\n";
    const auto entries = ParseFlashList(text);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 12u);
    EXPECT_EQ(entries->back().fileName, "image11.bin");

    // A line longer than one read continues in the next read: here its tail
    // is a lone token, which makes the list invalid.
    const std::string longName(57, 'n');
    EXPECT_FALSE(ParseFlashList("[RUD]\n" + longName + " 10\n").has_value());
    // 59 characters with the line feed in the next read: still one entry.
    const std::string fits(54, 'f');
    EXPECT_EQ(ParseFlashList("[RUD]\n" + fits + " 1000\n")->size(), 1u);
}

TEST(FlashImage, ChecksumHeaderAndBlocks) {
    FlashImageBuffer image;
    image.bytes[0] = 0x12;
    image.bytes[1] = 0x34;
    image.bytes[2] = 0x56;
    image.bytes[3] = 0x78;
    image.bytes[20] = 0xAB;
    image.length = 4;
    EXPECT_EQ(FlashChecksum(image), 0x444C);
    const auto header = FlashHeaderBlock(image, 0x1F0000);
    EXPECT_EQ(
        std::vector<std::uint8_t>(header.begin(), header.begin() + 10),
        (std::vector<std::uint8_t>{0xC1, 0xB7, 0x44, 0x4C, 0x00, 0x04, 0x00, 0x1F, 0x00, 0x00}));
    EXPECT_EQ(header[20], 0xAB);  // the image's own bytes follow the header fields
    EXPECT_EQ(header[511], 0);

    image.length = 3;  // an odd last word takes its low byte from past the image: zero as read
    image.bytes[3] = 0;
    EXPECT_EQ(FlashChecksum(image), 0x1234 ^ 0x5600);
    image.length = 0;
    EXPECT_EQ(FlashChecksum(image), 0);

    EXPECT_EQ(FlashDataBlocks(1025), 3);
    EXPECT_EQ(FlashDataBlocks(1024), 2);
    EXPECT_EQ(FlashDataBlocks(0), 0);
    EXPECT_EQ(FlashDataBlocks(kFlashImageLimit - 1), 31);
}

}  // namespace
}  // namespace vp::firmware

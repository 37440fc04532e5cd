// Recording headers, mode tables, local names and recording times.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "transfer/recording_format.h"

namespace vp::transfer {
namespace {

TEST(RecordingFormat, NamesAndHeadersOfSavedRecordings) {
    struct Case {
        int folder, number, deviceMode;
        const char* name;
        std::optional<int> fileMode;
    };
    const Case cases[] = {
        {3, 7, 3, "C007.HQ", 5},               // Speech HQ is file mode 5
        {1, 2, 4, "A002.dat", 4},              // Music LP keeps its header
        {2, 12, 5, "B012.dat", std::nullopt},  // Music SP is saved raw
        {1, 1, 1, "A001.LP", 1},
        {4, 100, 2, "D100.SP", 2},
        {4, 4, 6, "D004.dat", std::nullopt},
    };
    // Speech modes 1, 2 and 3 get .LP, .SP and .HQ and file modes 1, 2 and 5; modes 4 to 6 get
    // .dat, with file mode 4 for Music LP and none for modes 5 and 6.
    for (const Case& c : cases) {
        EXPECT_EQ(LocalRecordingName(c.folder, c.number, c.deviceMode), c.name);
        EXPECT_EQ(FileModeForDeviceMode(c.deviceMode), c.fileMode) << c.name;
    }
}

TEST(RecordingFormat, FolderNamesAndRecordingLabels) {
    // Folders 1 to 4 are lettered A to D, and folder 5 is Other.
    EXPECT_EQ(FolderName(1), "Folder A");
    EXPECT_EQ(FolderName(4), "Folder D");
    EXPECT_EQ(FolderName(5), "Other");
    EXPECT_EQ(RecordingLabel(1, 7, 2), "A007.SP");
    EXPECT_EQ(RecordingLabel(4, 100, 3), "D100.HQ");
    EXPECT_EQ(RecordingLabel(2, 3, 4), "B003");  // music and unknown modes have no extension
    EXPECT_EQ(RecordingLabel(3, 1, 0), "C001");
    // The lower-case form lowers only the folder letter and keeps the extension in capitals.
    EXPECT_EQ(LowerCaseRecordingLabel(3, 12, 1), "c012.LP");
}

TEST(RecordingFormat, HeaderValidity) {
    struct Case {
        std::array<std::uint8_t, 8> bytes;
        std::optional<int> mode;
    };
    // A header is valid only when the first six bytes match, byte 6 holds a file mode from 1 to 5
    // and byte 7 is 0.
    const Case cases[] = {
        {{'K', 'X', 'Q', 'D', 'A', 'R', 5, 0}, 5},
        {{'K', 'X', 'Q', 'D', 'A', 'R', 5, 1}, std::nullopt},  // byte 7 must be 0
        {{'K', 'X', 'Q', 'D', 'A', 'R', 0, 0}, std::nullopt},
        {{'K', 'X', 'Q', 'D', 'A', 'R', 6, 0}, std::nullopt},
        {{'K', 'X', 'Q', 'D', 'A', 'S', 1, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingHeaderMode(c.bytes), c.mode);
    }
    EXPECT_EQ(RecordingHeaderMode(MakeRecordingHeader(2)), 2);
    const auto header = MakeRecordingHeader(2);
    // Seven bytes are too short, even when they are the start of a valid header.
    EXPECT_EQ(RecordingHeaderMode(std::span(header).first(7)), std::nullopt);
}

TEST(RecordingFormat, VoiceFoldersTakeOnlySpeechFiles) {
    // Only the speech file modes map back to device modes, so music files have no mode that fits a
    // voice folder.
    EXPECT_EQ(DeviceModeForFileMode(1), 1);
    EXPECT_EQ(DeviceModeForFileMode(2), 2);
    EXPECT_EQ(DeviceModeForFileMode(5), 3);
    EXPECT_EQ(DeviceModeForFileMode(3), std::nullopt);
    EXPECT_EQ(DeviceModeForFileMode(4), std::nullopt);
}

TEST(RecordingFormat, TimesAndModeNames) {
    // 9600 bytes of Speech LP last 16 s, which is 600 bytes a second; a negative size gives 0.
    EXPECT_EQ(RecordingSeconds(9600, 1), 16);
    EXPECT_EQ(RecordingSeconds(19200, 6), 1);
    EXPECT_EQ(RecordingSeconds(19200, 0), 1);  // codes without a rate count as "Unknown"
    EXPECT_EQ(RecordingSeconds(-5, 2), 0);
    EXPECT_STREQ(DeviceModeName(0), "Unknown");
    EXPECT_STREQ(DeviceModeName(7), "Unknown");
    EXPECT_STREQ(DeviceModeName(3), "Speech HQ");
    EXPECT_STREQ(FileModeName(3), "Music LP");
    EXPECT_EQ(MinutesSecondsText(16), "00:16 (min:sec)");
    // Minutes and seconds each take two digits: 125 s is 02:05.
    EXPECT_EQ(MinutesSecondsText(125), "02:05 (min:sec)");
}

TEST(RecordingFormat, RecordingFileNames) {
    // The match ignores case, and the name must end in a dot and one of the three speech
    // extensions, with nothing after it.
    for (const char* yes : {"A001.SP", "x.lp", "talk.Hq"}) {
        EXPECT_TRUE(IsRecordingFileName(yes)) << yes;
    }
    for (const char* no : {"A001.dat", "SP", "a.SPX", "a.S", "folder.sp/x"}) {
        EXPECT_FALSE(IsRecordingFileName(no)) << no;
    }
}

TEST(RecordingFormat, LocalPropertiesOfAValidFile) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "props.LP";
    {
        std::ofstream out(path, std::ios::binary);
        const auto header = MakeRecordingHeader(1);
        out.write(reinterpret_cast<const char*>(header.data()), 8);
        // An LP header followed by 9600 zero bytes reads back as Speech LP lasting 16 s.
        out << std::string(9600, '\0');
    }
    const auto properties = LocalRecordingProperties(path);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->type, "Speech LP");
    EXPECT_EQ(properties->voiceLength, "00:16 (min:sec)");

    // Six bytes are shorter than a header, so no properties come back.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "KXQDAR";  // truncated header
    EXPECT_FALSE(LocalRecordingProperties(path));
}

TEST(RecordingFormat, PlaybackFromTheRecorder) {
    // The playback title puts [RUD] and the folder name before the lower-case label.
    EXPECT_EQ(RecorderPlaybackTitle(1, 1, 2), "[RUD]/Folder A/a001.SP");
    EXPECT_EQ(TemporaryPlaybackPath().filename(), "kxvtmp01.kxv");
}

}  // namespace
}  // namespace vp::transfer

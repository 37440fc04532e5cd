// Copying to the recorder: what the begin block says, the data requests, the
// checks in their order, the four transfer errors, and the selection loop
// with its replace question and Cancel.
#include <gtest/gtest.h>

#include <unistd.h>

#include "file_info_block.h"
#include "recording_format.h"
#include "transfer_rig.h"
#include "upload.h"

namespace vp::transfer {
namespace {

using testing::Concat;
using testing::Pattern;
using testing::ReadAll;
using testing::TransferRig;
using testing::WriteAll;
namespace fs = std::filesystem;

// Reads the name out of the 512-byte begin block that starts each stored Other stream.
std::string StoredName(const sim::StoredFile& file) {
    return device::ParseOtherInfoBlock(file.stream).name;
}

// Each test builds a fresh TransferRig, and so gets its own recorder state and its own temporary
// folder.
struct UploadTest : ::testing::Test {
    TransferRig rig;

    fs::path localFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = rig.local.path() / name;
        WriteAll(path, bytes);
        return path;
    }
    fs::path recording(const std::string& name, int fileMode, std::size_t streamLength,
                       unsigned seed = 1) {
        // The recorder header for fileMode comes first, then streamLength pattern bytes; the tests
        // expect only the pattern bytes to be stored on the recorder.
        const auto header = MakeRecordingHeader(fileMode);
        return localFile(name, Concat({header.begin(), header.end()}, Pattern(streamLength, seed)));
    }
    UploadResult upload(const fs::path& path, int folder) {
        return UploadOneFile(rig.session, rig.prompter, rig.progress, path, folder);
    }
    std::vector<UploadItemOutcome> uploadAll(const std::vector<fs::path>& paths, int folder) {
        return UploadSelection(rig.session, rig.prompter, rig.progress, folder, paths);
    }
    // The begin block as the recorder stored it for an Other file.
    std::vector<std::uint8_t> storedInfoBlock(int number) {
        // `number` is 1-based as on the recorder: 1 is index 0 of folder 5.
        const auto& stream = rig.state().folder(5).at(static_cast<std::size_t>(number - 1)).stream;
        return {stream.begin(), stream.begin() + 512};
    }
};

TEST_F(UploadTest, SpeechRecordingToFolderA) {
    const fs::path file = recording("talk.LP", kFileSpeechLp, 9992);
    rig.connect();
    EXPECT_EQ(upload(file, 1), UploadResult::Uploaded);

    // One begin request, the data, and one closing request.
    EXPECT_EQ(rig.addresses(), (std::vector<std::uint32_t>{0xF501, 0xF601, 0xF701}));
    // 9,992 bytes need 20 blocks of 512 (19 blocks hold only 9,728), and they are sent in one
    // request.
    EXPECT_EQ(rig.blockCounts(), (std::vector<std::uint16_t>{1, 20, 1}));
    ASSERT_EQ(rig.state().folder(1).size(), 1u);
    EXPECT_EQ(rig.state().folder(1)[0].mode, 1);
    EXPECT_EQ(rig.state().folder(1)[0].stream, Pattern(9992));
    // A single file gives range 1 and positions 0 then 1.
    EXPECT_EQ(rig.progress.range, 1);
    EXPECT_EQ(rig.progress.positions, (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.progress.fileLines, (std::vector<std::string>{"talk.LP"}));
}

TEST_F(UploadTest, BeginBlockCarriesLengthModeAndStatus) {
    const fs::path voice = recording("hq.HQ", kFileSpeechHq, 9992);
    // The leading dot and the 0444 permissions are what the hidden and read-only bits checked
    // below correspond to.
    const fs::path other = localFile(".notes", Pattern(16384));
    ::chmod(other.c_str(), 0444);
    rig.connect();
    ASSERT_EQ(upload(voice, 2), UploadResult::Uploaded);
    EXPECT_EQ(rig.state().folder(2)[0].mode, 3);  // file mode 5 is device mode 3

    rig.recorder->clearRequests();
    ASSERT_EQ(upload(other, 5), UploadResult::Uploaded);
    EXPECT_EQ(rig.blockCounts(), (std::vector<std::uint16_t>{1, 32, 1}));  // no partial request
    const auto info = storedInfoBlock(1);
    // Bytes 2 to 5, read little-endian, are 0x4200: the 16,384 data bytes plus the 512-byte begin
    // block. Byte 6 is the mode.
    EXPECT_EQ(std::vector<std::uint8_t>(info.begin() + 2, info.begin() + 7),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x42, 0x00, 1}));  // 16,896 and mode 1
    // A 24-bit little-endian length at offsets 28 to 30 holds the data alone, without the begin
    // block.
    EXPECT_EQ(info[28] | info[29] << 8 | info[30] << 16, 16384);
    EXPECT_EQ(info[32], 0x20 | 0x02 | 0x01);  // archive, hidden, read-only
    // The name is read from offset 34 up to its terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info[34])), ".notes");
    const auto stored = rig.state().folder(5)[0].stream;
    // After the begin block, the stream is the local file byte for byte.
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin() + 512, stored.end()), Pattern(16384));
}

TEST_F(UploadTest, ChecksRefuseInTheirOrder) {
    const fs::path music = recording("song.SP", kFileMusicLp, 1000);
    const fs::path text = localFile("readme.txt", Pattern(1000));
    const fs::path tiny = localFile("tiny", {'K', 'X'});
    rig.connect();

    // Music to a voice folder is refused, with the message checked next.
    EXPECT_EQ(upload(music, 2), UploadResult::Refused);
    EXPECT_EQ(rig.prompter.shown().back().caption, "Voice Parlex!");
    EXPECT_EQ(rig.prompter.shown().back().text,
              "Warn: Can not copy non-voice files to Folder A,B,C,D.");
    // A two-byte file to folder 1 and a text file to folder 4 are refused as well.
    EXPECT_EQ(upload(tiny, 1), UploadResult::Refused);
    EXPECT_EQ(upload(text, 4), UploadResult::Refused);
    // None of these refusals sent a single request to the recorder.
    EXPECT_TRUE(rig.recorder->requests().empty());
    EXPECT_EQ(upload(music, 5), UploadResult::Uploaded);  // any file may go to Other

    EXPECT_EQ(upload(rig.local.path() / "absent", 5), UploadResult::Refused);
    // The message names the file alone, not its folder.
    EXPECT_EQ(rig.prompter.texts().back(), "Can not open file \"absent\".");
}

TEST_F(UploadTest, RecorderLimits) {
    struct Case {
        const char* what;
        std::int64_t capacity;
        int filesInA, filesInB;
        std::size_t length;
        int folder;
        const char* message;
    };
    const std::vector<Case> cases = {
        // 1,000 bytes with 2,024 free: 2,024 is not more than 1,000 + 1,024.
        {"space", 2024, 0, 0, 1000, 5, "No enough space on Voice Parlex!"},
        {"255 files", 1 << 24, 100, 100, 10, 5, nullptr},
        {"100 in a folder", 1 << 24, 100, 0, 10, 1,
         "Warn: The total file number in one folder can not exceed 100."},
        {"size limit", 1LL << 26, 0, 0, 0xFFFFFF, 5, "File exceed size limit."},
    };
    // Each case builds its own rig, so capacity and stored files never carry over from one case to
    // the next.
    for (const Case& c : cases) {
        TransferRig local;
        // The size-limit case sets 1 << 26, far above 0xFFFFFF, so free space is not what refuses
        // it.
        local.state().capacity = c.capacity;
        for (int i = 0; i < c.filesInA; ++i)
            local.addRecording(1, 1, {1});
        for (int i = 0; i < c.filesInB; ++i)
            local.addRecording(2, 1, {1});
        // Only the 255-file case comes here: 100 + 100 + 55 brings the recorder to 255 files,
        // while the upload goes to folder 5.
        if (c.filesInA + c.filesInB == 200) {
            for (int i = 0; i < 55; ++i)
                local.addRecording(3, 1, {1});
        }
        local.connect();
        const fs::path path = local.local.path() / "file";
        {
            std::ofstream(path, std::ios::binary).close();
            // resize_file fills the new file with zeros up to `length`, so the 0xFFFFFF-byte case
            // needs no buffer of that size.
            fs::resize_file(path, c.length);
        }
        EXPECT_EQ(UploadOneFile(local.session, local.prompter, local.progress, path, c.folder),
                  UploadResult::Refused)
            << c.what;
        // Exactly one message: the first check that fails ends the upload.
        ASSERT_EQ(local.prompter.texts().size(), 1u) << c.what;
        EXPECT_EQ(local.prompter.texts()[0],
                  c.message ? c.message
                            : "Warn: The total file number in Voice Parlex !  can not exceed 255.")
            << c.what;
        // Every limit is checked before the first request is sent.
        EXPECT_TRUE(local.recorder->requests().empty()) << c.what;
    }
}

// Each request of an upload failing in turn: its message, the closing request
// still sent, the selection going on, and the local file untouched.
TEST_F(UploadTest, TheFourTransferErrors) {
    struct Case {
        int error;
        std::uint32_t failAddress;  // or 0: fail the Nth request
        std::uint64_t failRequest;
        std::vector<std::uint32_t> sent;
    };
    // Error 1 fails the begin request, yet the closing request at 0xF701 still goes out. Errors 2
    // and 4 fail the first data request and the closing request. Error 3 fails the third request
    // overall, which is the second data request.
    const std::vector<Case> cases = {
        {1, 0xF501, 0, {0xF501, 0xF701}},
        {2, 0xF601, 0, {0xF501, 0xF601, 0xF701}},
        {3, 0, 3, {0xF501, 0xF601, 0xF601, 0xF701}},
        {4, 0xF701, 0, {0xF501, 0xF601, 0xF601, 0xF701}},
    };
    for (const Case& c : cases) {
        TransferRig local;
        local.connect();
        const auto header = MakeRecordingHeader(kFileSpeechSp);
        const auto bytes = Concat({header.begin(), header.end()}, Pattern(20000));
        const fs::path path = local.local.path() / "talk.SP";
        WriteAll(path, bytes);
        const fs::path next = local.local.path() / "next.SP";
        WriteAll(next, bytes);
        // A failAddress of 0 selects the request-count fault instead.
        if (c.failAddress != 0) {
            local.recorder->faults().failAddresses.insert(c.failAddress);
        } else {
            local.recorder->faults().failRequest = c.failRequest;
        }
        const auto outcomes =
            UploadSelection(local.session, local.prompter, local.progress, 1, {path, next});
        EXPECT_EQ(local.prompter.texts().at(0), "Transfer Error " + std::to_string(c.error) + ".");
        EXPECT_EQ(outcomes[0], UploadItemOutcome::TransferFailed) << c.error;
        EXPECT_NE(outcomes[1], UploadItemOutcome::NotReached)
            << c.error;  // a transfer error does not stop the loop
        auto sent = local.addresses();
        // Requests at 0xFF00 are dropped before the comparison.
        sent.erase(
            std::remove_if(sent.begin(), sent.end(), [](std::uint32_t a) { return a == 0xFF00; }),
            sent.end());
        // Only the leading entries are compared, because next.SP's requests follow them.
        EXPECT_EQ(std::vector<std::uint32_t>(
                      sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(c.sent.size())),
                  c.sent)
            << c.error;
        EXPECT_EQ(ReadAll(path), bytes) << c.error;
    }
}

TEST_F(UploadTest, OtherReplaceQuestion) {
    rig.addOther("a.txt", Pattern(10, 1));
    rig.addOther("b.txt", Pattern(10, 2));
    rig.connect();
    const fs::path a = localFile("a.txt", Pattern(50, 3));
    const fs::path b = localFile("b.txt", Pattern(50, 4));
    const fs::path c = localFile("c.txt", Pattern(50, 5));

    // The answers are No for a.txt and Cancel for b.txt, which ends the selection before c.txt.
    rig.prompter.queue(PromptAnswer::No);
    rig.prompter.queue(PromptAnswer::Cancel);
    // Cancel counts as Declined for the file it was asked about; only the files after it are
    // NotReached.
    EXPECT_EQ(uploadAll({a, b, c}, 5), (std::vector<UploadItemOutcome>{
                                           UploadItemOutcome::Declined, UploadItemOutcome::Declined,
                                           UploadItemOutcome::NotReached}));
    ASSERT_EQ(rig.prompter.shown().size(), 2u);
    EXPECT_EQ(rig.prompter.shown()[0].caption, "Confirm");
    EXPECT_EQ(
        rig.prompter.shown()[0].text,
        "RUD already contains a file named \"a.txt\"\n\r\n\r would you like to replace the file ?");
    EXPECT_EQ(rig.prompter.shown()[0].buttons, PromptButtons::YesNoCancel);
    // Neither answer changed the recorder.
    EXPECT_EQ(rig.state().folder(5).size(), 2u);

    rig.prompter.queue(PromptAnswer::Yes);
    // Yes replaces the file: the old a.txt goes and the new one is appended after b.txt, so folder
    // 5 still holds two files.
    EXPECT_EQ(uploadAll({a}, 5), (std::vector<UploadItemOutcome>{UploadItemOutcome::Uploaded}));
    ASSERT_EQ(rig.state().folder(5).size(), 2u);
    EXPECT_EQ(StoredName(rig.state().folder(5)[0]), "b.txt");
    EXPECT_EQ(StoredName(rig.state().folder(5)[1]), "a.txt");
    // Uploading leaves the local file as it was.
    EXPECT_EQ(fs::file_size(a), 50u);
}

// After the first file of a selection the directory is read again, which
// forgets the Other names; a later file of the same name is still asked about.
TEST_F(UploadTest, DuplicateNameLaterInOneSelectionIsAskedAbout) {
    rig.connect();
    const fs::path first = localFile("same.txt", Pattern(10, 1));
    fs::create_directories(rig.local.path() / "sub");
    const fs::path second = localFile("sub/same.txt", Pattern(10, 2));
    // A single No, for the second same.txt; the first one raises no question.
    rig.prompter.queue(PromptAnswer::No);
    EXPECT_EQ(
        uploadAll({first, second}, 5),
        (std::vector<UploadItemOutcome>{UploadItemOutcome::Uploaded, UploadItemOutcome::Declined}));
    EXPECT_EQ(rig.state().folder(5).size(), 1u);
}

TEST_F(UploadTest, SelectionStopsAtARefusalAndAtCancelAndSkipsFolders) {
    rig.connect();
    const fs::path good = recording("a.SP", kFileSpeechSp, 100);
    const fs::path music = recording("m.SP", kFileMusicSp, 100);
    const fs::path later = recording("b.SP", kFileSpeechSp, 100);
    fs::create_directories(rig.local.path() / "folder");

    // The folder is skipped rather than refused; the music file's refusal stops the loop, so b.SP
    // is NotReached.
    EXPECT_EQ(uploadAll({rig.local.path() / "folder", good, music, later}, 1),
              (std::vector<UploadItemOutcome>{
                  UploadItemOutcome::Directory, UploadItemOutcome::Uploaded,
                  UploadItemOutcome::Refused, UploadItemOutcome::NotReached}));
    // This four-item selection leaves Cancel enabled; the one-file selection further down disables
    // it.
    EXPECT_TRUE(rig.progress.cancelEnabled);

    rig.progress.cancel = true;  // seen between files only
    // With Cancel already pressed, the first file still finishes and the loop stops before the
    // second.
    EXPECT_EQ(uploadAll({good, later}, 1),
              (std::vector<UploadItemOutcome>{UploadItemOutcome::Uploaded,
                                              UploadItemOutcome::NotReached}));
    // `cancel` is still true, yet the lone file is uploaded, so folder 1 now holds three copies.
    uploadAll({good}, 1);
    EXPECT_FALSE(rig.progress.cancelEnabled);
    EXPECT_EQ(rig.state().folder(1).size(), 3u);
}

TEST_F(UploadTest, SelectionNeedsSpaceAndAFolder) {
    // With no free space, the selection stops before its first item.
    rig.state().capacity = 0;
    rig.connect();
    const fs::path file = localFile("x", {1});
    EXPECT_EQ(uploadAll({file}, 5),
              (std::vector<UploadItemOutcome>{UploadItemOutcome::NotReached}));
    EXPECT_EQ(rig.prompter.texts().back(), "No enough space on Voice Parlex!");

    TransferRig other;
    other.connect();
    // Folder 0 is no destination, so nothing is tried.
    EXPECT_EQ(UploadSelection(other.session, other.prompter, other.progress, 0, {file}),
              (std::vector<UploadItemOutcome>{UploadItemOutcome::NotReached}));
    EXPECT_EQ(other.prompter.texts().back(), "Please select destination folder first.");
}

}  // namespace
}  // namespace vp::transfer

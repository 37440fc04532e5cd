// Copying from the recorder: names and headers, the chunk requests, the
// replace question, Cancel, failures part way, hostile Other names, and the
// temporary playback file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "download.h"
#include "platform/system_language.h"
#include "recording_format.h"
#include "safe_local_name.h"
#include "temporary_playback.h"
#include "transfer_rig.h"

namespace vp::transfer {
namespace {

using testing::Concat;
using testing::Pattern;
using testing::ReadAll;
using testing::TransferRig;
using testing::WriteAll;
namespace fs = std::filesystem;

// Wires one RecorderDownload to the rig's session, prompter and progress; prepare must return
// Opened before read is called.
struct DownloadTest : ::testing::Test {
    TransferRig rig;
    RecorderDownload download{rig.session, rig.prompter, rig.progress};

    // Runs prepare and then read, and returns Empty with a failed expectation when prepare does
    // not open a file, so read is never called without a target.
    ReadOutcome copy(int folder, int number, bool several = false) {
        const PrepareOutcome prepared = download.prepare(folder, number, rig.local.path(), several);
        EXPECT_EQ(prepared, PrepareOutcome::Opened);
        return prepared == PrepareOutcome::Opened ? download.read() : ReadOutcome::Empty;
    }
    // Sorted so the comparison does not depend on directory order; a leftover staging or partial
    // file would show up as an extra name.
    std::vector<std::string> localNames() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(rig.local.path())) {
            names.push_back(item.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DownloadTest, RecordingOfTwoChunksGetsHeaderAndExactRequests) {
    for (int i = 0; i < 4; ++i) {
        rig.addRecording(1, 2, Pattern(100, i));
    }
    // 40000 bytes need two chunks: 63 blocks of 512 bytes make 32256, and the remaining 7744 bytes
    // round up to 16 blocks.
    const auto stream = Pattern(40000);
    rig.addRecording(1, 2, stream);
    rig.connect();

    EXPECT_EQ(copy(1, 5), ReadOutcome::Complete);
    const auto saved = ReadAll(rig.local.path() / "A005.SP");
    ASSERT_EQ(saved.size(), 40008u);
    // The eight-byte header for mode 2 comes before the unchanged stream, which makes 40008 bytes.
    EXPECT_EQ(saved, Concat({'K', 'X', 'Q', 'D', 'A', 'R', 2, 0}, stream));
    // One request per chunk: the first at 0x0105 for folder 1, entry 5, then a continuation at
    // 0xE105.
    EXPECT_EQ(rig.addresses(), (std::vector<std::uint32_t>{0x0105, 0xE105}));
    EXPECT_EQ(rig.blockCounts(), (std::vector<std::uint16_t>{63, 16}));
    // Progress steps once per chunk, so the range is 2 and the positions run from the starting 0
    // up to 2.
    EXPECT_EQ(rig.progress.range, 2);
    EXPECT_EQ(rig.progress.positions, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rig.progress.fileLines, (std::vector<std::string>{"A005.SP"}));
    EXPECT_EQ(download.filesDone(), 1);
    EXPECT_EQ(localNames(), (std::vector<std::string>{"A005.SP"}));  // no staging file left behind
}

TEST_F(DownloadTest, NamesHeadersAndSizesFollowTheMode) {
    struct Case {
        int folder, number, deviceMode;
        std::uint32_t length;
        const char* name;
        int headerMode;  // 0: no header
        std::vector<std::uint16_t> blocks;
    };
    const std::vector<Case> cases = {
        {3, 1, 3, 32256, "C001.HQ", 5, {63}},      // exactly one full chunk
        {1, 1, 4, 32257, "A001.dat", 4, {63, 1}},  // one byte more: a one-block chunk
        {2, 1, 5, 100, "B001.dat", 0, {1}},        // Music SP is saved raw
        {4, 1, 1, 64512, "D001.LP", 1, {63, 63}},
    };
    for (const Case& c : cases) {
        rig.addRecording(c.folder, static_cast<std::uint8_t>(c.deviceMode),
                         Pattern(c.length, c.number));
    }
    rig.connect();
    for (const Case& c : cases) {
        // Requests are cleared for each case so that blockCounts shows only this recording's
        // chunks.
        rig.recorder->clearRequests();
        EXPECT_EQ(copy(c.folder, c.number), ReadOutcome::Complete) << c.name;
        const auto saved = ReadAll(rig.local.path() / c.name);
        // Only modes with a file mode get the header; Music SP is compared byte for byte from
        // offset 0.
        const std::size_t header = c.headerMode != 0 ? kRecordingHeaderSize : 0;
        ASSERT_EQ(saved.size(), c.length + header) << c.name;
        if (header != 0) {
            EXPECT_EQ(RecordingHeaderMode(saved), c.headerMode) << c.name;
        }
        EXPECT_TRUE(std::equal(saved.begin() + static_cast<std::ptrdiff_t>(header), saved.end(),
                               Pattern(c.length, c.number).begin()))
            << c.name;
        EXPECT_EQ(rig.blockCounts(), c.blocks) << c.name;
    }
}

// Only the data after each entry's information block reaches the local file, for sizes 0, 512 and
// 70000 alike.
TEST_F(DownloadTest, OtherFilesLoseTheirInformationBlock) {
    rig.addOther("empty.txt", {});
    rig.addOther("half.bin", Pattern(512));
    rig.addOther("big.bin", Pattern(70000));
    rig.connect();

    EXPECT_EQ(copy(5, 1), ReadOutcome::Complete);
    EXPECT_EQ(fs::file_size(rig.local.path() / "empty.txt"), 0u);
    EXPECT_EQ(copy(5, 2), ReadOutcome::Complete);
    EXPECT_EQ(ReadAll(rig.local.path() / "half.bin"), Pattern(512));
    EXPECT_EQ(copy(5, 3), ReadOutcome::Complete);
    EXPECT_EQ(ReadAll(rig.local.path() / "big.bin"), Pattern(70000));
}

TEST_F(DownloadTest, ReplaceQuestionDecidesAndNeverLosesTheOldFile) {
    rig.addRecording(1, 1, Pattern(3000));
    rig.connect();
    const fs::path target = rig.local.path() / "A001.LP";
    // A three-byte local file already has the name the recording will get, so prepare must ask
    // before replacing it.
    WriteAll(target, {1, 2, 3});

    rig.prompter.queue(PromptAnswer::No);
    // With several false the question offers only Yes and No, and No gives Declined.
    EXPECT_EQ(download.prepare(1, 1, rig.local.path(), false), PrepareOutcome::Declined);
    ASSERT_EQ(rig.prompter.shown().size(), 1u);
    const auto& question = rig.prompter.shown()[0];
    EXPECT_EQ(question.caption, "Confirm");
    EXPECT_EQ(question.text,
              "This folder already contains a file named \"A001.LP\"\n\r\n\r would you like to "
              "replace the file ?");
    EXPECT_EQ(question.buttons, PromptButtons::YesNo);
    EXPECT_EQ(question.icon, PromptIcon::Question);

    rig.prompter.queue(PromptAnswer::Cancel);
    // With several true Cancel is offered too and gives Cancelled; neither answer sends a request
    // or changes the three old bytes.
    EXPECT_EQ(download.prepare(1, 1, rig.local.path(), true), PrepareOutcome::Cancelled);
    EXPECT_EQ(rig.prompter.shown()[1].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(ReadAll(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(rig.recorder->requests().empty());

    rig.prompter.queue(PromptAnswer::Yes);
    // copy calls prepare, which asks again; Yes replaces the old bytes with the 3000-byte stream
    // plus the header, 3008 in all.
    EXPECT_EQ(copy(1, 1), ReadOutcome::Complete);
    EXPECT_EQ(ReadAll(target).size(), 3008u);
}

TEST_F(DownloadTest, CancelBetweenChunksKeepsThePartAsPartialAndTheRecorderFile) {
    rig.addRecording(2, 2, Pattern(3 * 32256 + 10));
    rig.connect();
    rig.progress.cancelAtRun = 1;  // pressed while the first chunk is announced

    EXPECT_EQ(copy(2, 1), ReadOutcome::Cancelled);
    EXPECT_EQ(rig.addresses(), (std::vector<std::uint32_t>{0x0201}));  // one chunk, no erase
    EXPECT_FALSE(fs::exists(rig.local.path() / "B001.SP"));
    // The finished first chunk stays on disk as NAME.partial, header included, and the real name
    // is never created; no message is shown and the recorder keeps the recording.
    EXPECT_EQ(ReadAll(rig.local.path() / "B001.SP.partial").size(), 8u + 32256u);
    EXPECT_EQ(download.lastPartialName(), "B001.SP.partial");
    EXPECT_TRUE(rig.prompter.shown().empty());
    EXPECT_EQ(rig.state().folder(2).size(), 1u);
}

TEST_F(DownloadTest, ShortFileIsCopiedWholeDespiteCancel) {
    rig.addRecording(1, 1, Pattern(1000));
    rig.connect();
    rig.progress.cancel = true;  // Cancel is tested before full chunks only
    // 1000 bytes are less than one full chunk, so the Cancel flag is never consulted and the copy
    // completes.
    EXPECT_EQ(copy(1, 1), ReadOutcome::Complete);
}

// The recorder failing at a continuation, refusing every request at an
// address, or pulled out part way: a message, no file under the real name,
// the part kept as NAME.partial, and a file being replaced left intact.
TEST_F(DownloadTest, FailurePartWayIsToldAndLeavesTheOldFileIntact) {
    // Each fault gets a fresh rig, so requests and prompts from one case do not carry into the
    // next.
    enum class Fault { FailContinuation, FailSecondRequest, Unplug };
    for (const Fault fault : {Fault::FailContinuation, Fault::FailSecondRequest, Fault::Unplug}) {
        TransferRig local;
        local.addRecording(1, 2, Pattern(100000));
        local.connect();
        // The two-byte old file shows that a failed copy never overwrites the file it was meant to
        // replace.
        WriteAll(local.local.path() / "A001.SP", {9, 9});
        // All three faults strike at the second request, so the first chunk, 32256 bytes plus the
        // header, is what the partial file holds.
        switch (fault) {
            case Fault::FailContinuation:
                local.recorder->faults().failAddresses.insert(0xE101);
                break;
            case Fault::FailSecondRequest:
                local.recorder->faults().failRequest = 2;
                break;
            case Fault::Unplug:
                local.recorder->faults().unplugAfter = 1;
                break;
        }
        RecorderDownload copy(local.session, local.prompter, local.progress);
        // The queued Yes answers the replace question, which is the first of the two prompts
        // checked below.
        local.prompter.queue(PromptAnswer::Yes);
        ASSERT_EQ(copy.prepare(1, 1, local.local.path(), false), PrepareOutcome::Opened);
        EXPECT_EQ(copy.read(), ReadOutcome::Failed);

        EXPECT_EQ(ReadAll(local.local.path() / "A001.SP"), (std::vector<std::uint8_t>{9, 9}));
        EXPECT_EQ(fs::file_size(local.local.path() / "A001.SP.partial"), 8u + 32256u);
        ASSERT_EQ(local.prompter.shown().size(), 2u);
        EXPECT_EQ(local.prompter.shown()[1].text,
                  "Voice Parlex! stopped sending \"A001.SP\".\nThe part copied is kept as "
                  "\"A001.SP.partial\".");
        EXPECT_EQ(local.recorder->requests().size(), 2u);  // nothing sent after the failure
    }
}

// Failures before any transfer show no message: a missing target folder gives CannotCreate, and an
// entry or folder that does not exist gives Skipped.
TEST_F(DownloadTest, FileThatCannotBeCreatedIsSkippedQuietly) {
    rig.addRecording(1, 1, Pattern(100));
    rig.connect();
    EXPECT_EQ(download.prepare(1, 1, rig.local.path() / "missing", false),
              PrepareOutcome::CannotCreate);
    EXPECT_EQ(download.prepare(1, 2, rig.local.path(), false),
              PrepareOutcome::Skipped);  // no such entry
    EXPECT_EQ(download.prepare(6, 1, rig.local.path(), false), PrepareOutcome::Skipped);
    EXPECT_TRUE(rig.prompter.shown().empty());
}

// Slashes, backslashes, newline, escape and tab become '_', names made only of dots or empty take
// the fallback, and ordinary, non-ASCII or dot-led names pass through unchanged.
TEST(SafeLocalName, KeepsPlainNamesAndDefusesHostileOnes) {
    struct Case {
        std::string device, local;
    };
    const std::vector<Case> cases = {
        {"notes.txt", "notes.txt"},
        {"日本語.txt", "日本語.txt"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"/etc/passwd", "_etc_passwd"},
        {"..\\..\\boot.ini", ".._.._boot.ini"},
        {"..", "Other003"},
        {".", "Other003"},
        {"...", "Other003"},
        {"", "Other003"},
        {"a\nb\x1b[2J", "a_b_[2J"},
        {std::string("tab\there"), "tab_here"},
        {".hidden", ".hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeLocalName(c.device, OtherFallbackName(3)), c.local) << c.device;
    }
    const std::string longName(300, 'x');
    // A 300-byte ASCII name is cut to exactly kMaxLocalNameBytes.
    EXPECT_EQ(SafeLocalName(longName, "f").size(), kMaxLocalNameBytes);
    std::string longUtf8;
    for (int i = 0; i < 100; ++i) {
        longUtf8 += "日";  // three bytes each: a cut must not split one
    }
    // 100 three-byte characters make 300 bytes; the cut lands at 240, which is 80 whole
    // characters.
    EXPECT_EQ(SafeLocalName(longUtf8, "f").size(), 240u);
    // PrintableName is for display and puts '?' for the escape byte where SafeLocalName puts '_'.
    EXPECT_EQ(PrintableName("a\x1b[2Jb"), "a?[2Jb");
}

TEST_F(DownloadTest, HostileOtherNameStaysInTheChosenFolder) {
    const fs::path outside = rig.local.path() / "outside";
    const fs::path chosen = rig.local.path() / "chosen";
    fs::create_directories(outside);
    fs::create_directories(chosen);
    // A name that climbs out of the folder, a dot-only name and an empty one; the last two fall
    // back to Other plus their entry number, 002 and 003.
    rig.addOther("../outside/planted.txt", Pattern(10, 1));
    rig.addOther("..", Pattern(20, 2));
    rig.addOther("", Pattern(30, 3));
    rig.connect();
    // A link planted under the name the file will get is replaced, not followed.
    const fs::path victim = outside / "victim";
    WriteAll(victim, {7});
    fs::create_symlink(victim, chosen / "Other002");

    for (int number = 1; number <= 3; ++number) {
        // Yes is queued each time so that any replace question, as for the planted Other002 link,
        // is accepted.
        rig.prompter.queue(PromptAnswer::Yes);
        ASSERT_EQ(download.prepare(5, number, chosen, true), PrepareOutcome::Opened);
        EXPECT_EQ(download.read(), ReadOutcome::Complete);
    }
    EXPECT_EQ(ReadAll(victim), (std::vector<std::uint8_t>{7}));
    EXPECT_EQ(ReadAll(chosen / ".._outside_planted.txt"), Pattern(10, 1));
    EXPECT_EQ(ReadAll(chosen / "Other002"), Pattern(20, 2));
    EXPECT_FALSE(fs::is_symlink(chosen / "Other002"));
    EXPECT_EQ(ReadAll(chosen / "Other003"), Pattern(30, 3));
    // outside still holds only the victim, so nothing was written through the link or through the
    // climbing name.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// Points the temporary folder at the rig's local folder, so the playback folder and file are
// created inside the test's own space.
struct PlaybackTest : DownloadTest {
    testing::TemporaryFolderOverride temp{rig.local.path()};
};

TEST_F(PlaybackTest, RecordingIsCopiedIntoAPrivateFolderAndChecked) {
    rig.addRecording(1, 3, Pattern(5000));
    rig.addRecording(1, 5, Pattern(5000));
    rig.connect();

    // Entry 1 is Speech HQ, so the copy keeps its header, 5000 plus 8 bytes, and the title uses
    // the lower-case label a001.HQ.
    const auto playback = PrepareRecorderPlayback(rig.session, rig.prompter, rig.progress, 1, 1);
    ASSERT_TRUE(playback.has_value());
    EXPECT_EQ(playback->path, TemporaryPlaybackPath());
    EXPECT_EQ(playback->title, "[RUD]/Folder A/a001.HQ");
    EXPECT_EQ(ReadAll(playback->path).size(), 5008u);
    struct stat folder {};
    ASSERT_EQ(::lstat(playback->path.parent_path().c_str(), &folder), 0);
    // Only the owner may read, write or enter the playback folder.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A Music SP recording is saved without a header, which the check refuses.
    EXPECT_FALSE(
        PrepareRecorderPlayback(rig.session, rig.prompter, rig.progress, 1, 2).has_value());
    EXPECT_EQ(rig.prompter.texts().back(), "Invalid file format.");
    // Folder 5 holds no entry in this rig, so the request is refused with this message.
    EXPECT_FALSE(
        PrepareRecorderPlayback(rig.session, rig.prompter, rig.progress, 5, 1).has_value());
    EXPECT_EQ(rig.prompter.texts().back(), "Please select file first.");

    DeleteTemporaryPlaybackFile();
    EXPECT_FALSE(fs::exists(TemporaryPlaybackPath()));
}

TEST_F(PlaybackTest, PlantedLinksAreNeverFollowed) {
    rig.addRecording(1, 1, Pattern(600));
    rig.connect();
    const fs::path victim = rig.local.path() / "victim";
    WriteAll(victim, {1});

    // A link in place of the private folder: refused, nothing written through it.
    const fs::path folder = TemporaryPlaybackPath().parent_path();
    fs::create_directories(rig.local.path() / "elsewhere");
    // A directory link sits where the playback folder belongs; preparing must refuse it rather
    // than write into the folder it points to.
    fs::create_directory_symlink(rig.local.path() / "elsewhere", folder);
    EXPECT_FALSE(
        PrepareRecorderPlayback(rig.session, rig.prompter, rig.progress, 1, 1).has_value());
    EXPECT_TRUE(fs::is_empty(rig.local.path() / "elsewhere"));

    // A link in place of the file inside a proper folder: replaced.
    fs::remove(folder);
    // With the link gone, the folder is made properly before a file link is planted inside it.
    ASSERT_TRUE(PrepareTemporaryPlaybackFolder());
    fs::create_symlink(victim, TemporaryPlaybackPath());
    ASSERT_TRUE(PrepareRecorderPlayback(rig.session, rig.prompter, rig.progress, 1, 1).has_value());
    EXPECT_EQ(ReadAll(victim), (std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(fs::is_symlink(TemporaryPlaybackPath()));

    // A folder we own that others may enter is closed again.
    ::chmod(folder.c_str(), 0777);
    ASSERT_TRUE(PrepareTemporaryPlaybackFolder());
    struct stat status {};
    ::lstat(folder.c_str(), &status);
    // Preparing again tightens the mode back to 0700 when the folder already exists with wider
    // permissions.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(PlaybackTest, FailedCopyLeavesNoFileToPlay) {
    rig.addRecording(1, 2, Pattern(70000));
    rig.connect();
    // Unplugged after the first request, the 70000-byte copy fails; the message names the file and
    // says nothing about a partial copy.
    rig.recorder->faults().unplugAfter = 1;
    EXPECT_FALSE(
        PrepareRecorderPlayback(rig.session, rig.prompter, rig.progress, 1, 1).has_value());
    EXPECT_FALSE(fs::exists(TemporaryPlaybackPath()));
    EXPECT_EQ(rig.prompter.texts(),
              (std::vector<std::string>{"Voice Parlex! stopped sending \"A001.SP\"."}));
}

}  // namespace
}  // namespace vp::transfer

// Audio imported straight onto the recorder: coded, uploaded into a voice
// folder, and the temporary recording gone afterwards, whatever happened.
#include <gtest/gtest.h>

#include <set>

#include "audio_import.h"
#include "audio_upload.h"
#include "platform/system_language.h"
#include "recording_format.h"
#include "transfer_rig.h"

namespace vp::transfer {
namespace {

using testing::TempFolder;
using testing::TemporaryFolderOverride;
using testing::TransferRig;
using testing::WriteToneWav;
namespace fs = std::filesystem;

// Each test gets a fresh rig and its own temporary folder, and the override sends the import's
// temporary files into that folder, so leftInTemporaryFolder can show that nothing was left
// behind.
class AudioUploadTest : public ::testing::Test {
  protected:
    TransferRig rig;
    TempFolder temporary;
    TemporaryFolderOverride useTemporary{temporary.path()};

    // Counts regular files at any depth under the temporary folder; subfolders are not counted, so
    // an empty directory left behind still gives 0.
    std::size_t leftInTemporaryFolder() const {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(temporary.path())) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }
};

TEST_F(AudioUploadTest, AWavFileBecomesARecordingInTheVoiceFolder) {
    rig.addRecording(2, 3, testing::Pattern(2400));  // B001, Speech HQ
    rig.connect();
    // Folder 2 already holds a Speech HQ recording (device mode 3), so the suggestion follows it;
    // folder 3 is empty and falls back to Speech SP.
    EXPECT_EQ(SuggestedImportMode(rig.session.table, 2), kFileSpeechHq);
    EXPECT_EQ(SuggestedImportMode(rig.session.table, 3), kFileSpeechSp);  // an empty folder

    const fs::path wav = WriteToneWav(rig.local.path() / "memo.wav", 44100, 1.0);
    ASSERT_EQ(ImportAudioToRecorder(rig.session, rig.prompter, rig.progress, wav, kFileSpeechHq, 2),
              AudioUploadResult::Uploaded);
    ASSERT_EQ(rig.state().folder(2).size(), 2u);
    // The upload becomes the second entry with device mode 3, the counterpart of kFileSpeechHq,
    // and its stream equals the encoder's own output for the same WAV file.
    const sim::StoredFile& stored = rig.state().folder(2)[1];
    EXPECT_EQ(stored.mode, 3);
    std::vector<std::uint8_t> expected;
    ASSERT_EQ(EncodeWavStream(wav, speech::SpeechMode::kHq, expected), ImportError::kNone);
    EXPECT_EQ(stored.stream, expected);
    EXPECT_EQ(rig.session.table.count(2), 2);  // the directory was read again
    EXPECT_TRUE(rig.prompter.shown().empty());
    EXPECT_EQ(rig.progress.fileLines.front(), "memo.wav");
    EXPECT_EQ(leftInTemporaryFolder(), 0u);
}

TEST_F(AudioUploadTest, NothingReachesTheRecorderWhenCodingFailsOrIsCancelled) {
    rig.connect();
    const fs::path notWav = rig.local.path() / "notes.wav";
    // Arbitrary bytes under a .wav name fail the coder's check, so the import reports ImportFailed
    // and shows one message built from the kNotWav text.
    testing::WriteAll(notWav, testing::Pattern(1000));
    EXPECT_EQ(
        ImportAudioToRecorder(rig.session, rig.prompter, rig.progress, notWav, kFileSpeechSp, 1),
        AudioUploadResult::ImportFailed);
    ASSERT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_EQ(rig.prompter.shown()[0].text,
              ImportFailedText(notWav, ImportErrorText(ImportError::kNotWav)));

    const fs::path wav = WriteToneWav(rig.local.path() / "long.wav", 16000, 3.0);
    // Cancelling on the second progress run stops the import before any request is sent: no
    // addresses reach the recorder and folder 1 stays empty.
    rig.progress.cancelAtRun = 2;
    EXPECT_EQ(ImportAudioToRecorder(rig.session, rig.prompter, rig.progress, wav, kFileSpeechSp, 1),
              AudioUploadResult::Cancelled);
    EXPECT_TRUE(rig.addresses().empty());
    EXPECT_TRUE(rig.state().folder(1).empty());
    EXPECT_EQ(leftInTemporaryFolder(), 0u);
}

TEST_F(AudioUploadTest, TheUploadsOwnChecksStillApply) {
    rig.state().capacity = 1000;  // no room for any recording
    rig.connect();
    const fs::path wav = WriteToneWav(rig.local.path() / "memo.wav", 8000, 1.0);
    // The coded file goes through the usual upload, whose space check refuses it; the temporary
    // recording must still be removed.
    EXPECT_EQ(ImportAudioToRecorder(rig.session, rig.prompter, rig.progress, wav, kFileSpeechLp, 1),
              AudioUploadResult::Refused);
    ASSERT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_EQ(rig.prompter.shown()[0].text, "No enough space on Voice Parlex!");
    EXPECT_EQ(leftInTemporaryFolder(), 0u);
}

// A Japanese window explains a failed import in Japanese: every reason has
// its own text in both languages, and the failure names the file either way.
TEST(AudioImportTexts, FollowTheSystemLanguage) {
    const ImportError errors[] = {ImportError::kNone,        ImportError::kNotSpeechMode,
                                  ImportError::kCannotOpen,  ImportError::kNotWav,
                                  ImportError::kUnsupported, ImportError::kNoAudio,
                                  ImportError::kTooLong,     ImportError::kResampler,
                                  ImportError::kCancelled,   ImportError::kCannotWrite};
    std::set<std::string> english, japanese;
    for (ImportError error : errors) {
        english.insert(ImportErrorText(error));
    }
    // The language is a process-wide setting, so it is set back to English as soon as the texts
    // are gathered and before the checks, which leaves English for the tests that follow.
    SetSystemLanguage(kLanguageJapanese);
    for (ImportError error : errors) {
        japanese.insert(ImportErrorText(error));
    }
    const std::string failed =
        ImportFailedText("/tmp/memo.wav", ImportErrorText(ImportError::kNotWav));
    SetSystemLanguage(kLanguageEnglish);

    // Equal set sizes mean that no two reasons share a text within either language, kNone
    // included.
    EXPECT_EQ(english.size(), std::size(errors));
    EXPECT_EQ(japanese.size(), std::size(errors));
    for (const std::string& text : japanese) {
        EXPECT_FALSE(english.count(text)) << text;
    }
    // The message shows only the file name, not the /tmp folder, in both languages.
    EXPECT_EQ(failed, "\"memo.wav\"を取り込めません: WAVファイルではありません。");
    EXPECT_EQ(ImportFailedText("/tmp/memo.wav", "Not a WAV file."),
              "Can not import \"memo.wav\": Not a WAV file.");
}

}  // namespace
}  // namespace vp::transfer

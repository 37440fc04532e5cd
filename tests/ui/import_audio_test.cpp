// File "Import Audio...": a WAV file becomes a recording in the open voice
// folder, in the speech mode the user picks (the folder's last recording's
// mode offered first); anywhere else the command says where to go first.
#include <gtest/gtest.h>

#include "flows_rig.h"
#include "transfer/recording_format.h"
#include "transfer/transfer_rig.h"

namespace vp::ui::testing {
namespace {

class ImportAudio : public ::testing::Test {
  protected:
    FlowsRig rig;
    transfer::testing::TempFolder temporary;
    transfer::testing::TemporaryFolderOverride useTemporary{temporary.path()};
};

TEST_F(ImportAudio, AWavFileBecomesARecordingInTheOpenVoiceFolder) {
    rig.start();
    rig.recorderPane().openFolder(1);
    const std::size_t before = rig.state().folder(1).size();
    const int lastMode = rig.state().folder(1).back().mode;
    rig.base.surface.audioChoice =
        AudioImportChoice{transfer::testing::WriteToneWav(rig.local / "memo.wav", 22050, 1.0),
                          transfer::kFileSpeechHq};
    rig.window().command(CMD_IMPORT_AUDIO);
    rig.runSteps();

    EXPECT_EQ(rig.base.surface.suggestedImportMode, *transfer::FileModeForDeviceMode(lastMode));
    ASSERT_EQ(rig.state().folder(1).size(), before + 1);
    EXPECT_EQ(rig.state().folder(1).back().mode, transfer::kDeviceSpeechHq);
    EXPECT_EQ(rig.recorderPane().model().rowCount(), static_cast<int>(before) + 2);  // and "up"
    EXPECT_TRUE(rig.prompter().shown().empty());
    EXPECT_FALSE(rig.flows.busy());
}

TEST_F(ImportAudio, NeedsAVoiceFolderAndDoesNothingWhenTheUserCancels) {
    rig.start();
    rig.base.surface.audioChoice =
        AudioImportChoice{transfer::testing::WriteToneWav(rig.local / "memo.wav", 8000, 0.5),
                          transfer::kFileSpeechLp};
    const int total = rig.state().totalFiles();
    rig.window().command(CMD_IMPORT_AUDIO);  // at the folder list
    rig.recorderPane().openFolder(5);
    rig.window().command(CMD_IMPORT_AUDIO);  // in Other
    EXPECT_EQ(rig.prompter().texts(),
              (std::vector<std::string>{ImportNeedsVoiceFolderText(), ImportNeedsVoiceFolderText()}));
    EXPECT_EQ(rig.base.surface.suggestedImportMode, 0);  // never asked

    rig.recorderPane().openFolder(3);
    rig.base.surface.audioChoice.reset();  // the user cancels the file dialog
    rig.window().command(CMD_IMPORT_AUDIO);
    rig.runSteps();
    EXPECT_EQ(rig.base.surface.suggestedImportMode, transfer::kFileSpeechSp);  // an empty folder
    EXPECT_EQ(rig.state().totalFiles(), total);
}

}  // namespace
}  // namespace vp::ui::testing

// The copy progress window and the format window on Qt's offscreen platform:
// the progress window blocks its owner while it exists and Cancel only
// raises the flag; the format window runs the flash writer on its own timer
// until Done, and closes at once when the flash files are refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "device/dar_transport.h"
#include "ui/copy_progress_dialog.h"
#include "ui/flash_writer_dialog.h"
#include "window_rig.h"

namespace vp::ui::testing {
namespace {

TEST(CopyProgressWindowOnScreen, BlocksItsOwnerAndCancelOnlyRaisesTheFlag) {
    SetSystemLanguage(kLanguageEnglish);
    QMainWindow owner;
    owner.show();
    int cancels = 0;
    QPointer<CopyProgressDialog> dialog;
    {
        QtCopyProgressWindow window(&owner, [&] { ++cancels; });
        window.show();
        dialog = owner.findChild<CopyProgressDialog*>("copyProgress");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Copying File...");
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);  // the owner takes no input
        EXPECT_EQ(QApplication::activeModalWidget(), dialog.data());

        window.setFileLine("A001.SP");
        window.setRange(3);
        window.setPosition(2);
        EXPECT_EQ(dialog->fileLine()->text(), "A001.SP");
        EXPECT_EQ(dialog->bar()->maximum(), 3);
        EXPECT_EQ(dialog->bar()->value(), 2);

        window.setCancelEnabled(false);  // a single upload
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(window.cancelled());
        window.setCancelEnabled(true);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);  // Escape is Cancel too
        EXPECT_TRUE(window.cancelled());
        EXPECT_EQ(cancels, 2);
        EXPECT_TRUE(dialog->isVisible());  // the copy decides when it ends
    }
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

class FormatWindowOnScreen : public ::testing::Test {
  protected:
    device::testing::RecorderRig recorder;
    ScriptedPrompter prompter;
    fs::path folder = ScratchFolder("format-window");

    void SetUp() override {
        SetSystemLanguage(kLanguageEnglish);
        recorder.useNtWithRecorderOnDrive2();
        ASSERT_TRUE(device::DarOpenDevice("Vortane "));
        WriteFile(folder / "voiceparlex.ini", "[RUD]\nfirst.bin 100\nsecond.bin 200\n");
        WriteFile(folder / "first.bin", std::string(700, '1'));
        WriteFile(folder / "second.bin", std::string(300, '2'));
        WriteFile(folder / "FlashWriter.bin", std::string(900, 'w'));
    }
};

TEST_F(FormatWindowOnScreen, RunsToTheEndAndClosesWithDone) {
    FlashWriterDialog dialog(nullptr, prompter, folder);
    auto* done = dialog.findChild<QPushButton*>("formatDone");
    auto* bar = dialog.findChild<QProgressBar*>("formatProgress");
    ASSERT_TRUE(done && bar);
    EXPECT_EQ(dialog.windowTitle(), "FORMAT Voice Parlex!");
    int sawBar = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done->isEnabled()) {
            sawBar = bar->value();
            done->click();
        }
    });
    poll.start(20);
    dialog.runModal();  // returns when Done is pressed
    EXPECT_EQ(sawBar, 15);
    EXPECT_EQ(bar->maximum(), 15);
    EXPECT_EQ(recorder.recorder->formatCount(), 1);
    EXPECT_EQ(recorder.recorder->flashImages().size(), 3u);
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(FormatWindowOnScreen, RefusedFilesCloseItAtOnce) {
    fs::remove(folder / "second.bin");
    FlashWriterDialog dialog(nullptr, prompter, folder);
    dialog.runModal();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"Warn: can not find flash files or flash files error."}));
    EXPECT_EQ(recorder.recorder->formatCount(), 0);
}

}  // namespace
}  // namespace vp::ui::testing

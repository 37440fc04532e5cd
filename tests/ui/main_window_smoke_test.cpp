// The real window on Qt's offscreen platform, on a simulated recorder: the
// folder rows and the free space appear, folder A opens on a double click,
// the Device menu unplugs and plugs the recorder, and the window closes
// cleanly, saving its local folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <memory>

#include "device/dar_transport.h"
#include "platform/qt_message_queue.h"
#include "screen_rig.h"

namespace vp::ui::testing {
namespace {

// One application for the whole program, made before the first test and
// destroyed after the last one (not among the static objects at exit, when
// parts of Qt are already gone).
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[32] = "main_window_smoke_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

QStringList Labels(const QListView* view) {
    QStringList labels;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        labels << view->model()->index(row, 0).data().toString();
    }
    return labels;
}

int RowCount(const QListView* view) {
    return view->model()->rowCount();
}

TEST(MainWindowSmokeTest, StartsOnTheEmulatorOpensFolderAAndClosesCleanly) {
    ScreenRig rig("smoke");
    fs::create_directories(rig.local / "Music");
    ASSERT_TRUE(rig.start());
    std::unique_ptr<MainWindowWidget>& window = rig.window;
    ScriptedPrompter& prompter = rig.prompter;
    const fs::path& local = rig.local;
    const fs::path& savedFile = rig.savedFile;

    auto* recorder = window->findChild<QListView*>("recorderPane");
    auto* freeSpace = window->findChild<QLineEdit*>("freeSpace");
    auto* title = window->findChild<QLineEdit*>("recorderTitle");
    ASSERT_TRUE(recorder && freeSpace && title);
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(recorder), 5, 5000);
    EXPECT_EQ(Labels(recorder),
              (QStringList{"Folder A", "Folder B", "Folder C", "Folder D", "Other"}));
    EXPECT_TRUE(freeSpace->text().startsWith("Free space: ")) << freeSpace->text().toStdString();
    auto* localPane = window->findChild<QListView*>("localPane");
    EXPECT_EQ(Labels(localPane), (QStringList{"", "Music"}));

    const QPoint folderA = recorder->visualRect(recorder->model()->index(0, 0)).center();
    QTest::mouseDClick(recorder->viewport(), Qt::LeftButton, {}, folderA);
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(recorder), 4, 5000);
    EXPECT_EQ(Labels(recorder), (QStringList{"", "A001.SP", "A002.HQ", "A003.LP"}));
    EXPECT_EQ(title->text(), "Voice Parlex! - [FOLDER A]");

    window->findChild<QAction*>("unplugRecorder")->trigger();
    EXPECT_EQ(RowCount(recorder), 0);
    window->findChild<QAction*>("plugRecorder")->trigger();
    EXPECT_EQ(RowCount(recorder), 5);
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"Voice Parlex! unplugged.", "Voice Parlex! connected."}));

    // New Folder opens the in-place editor; the typed name renames it.
    window->logic().focusReceived(PaneSide::Local);
    window->logic().command(CMD_LOCAL_NEW_FOLDER);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((editor = localPane->viewport()->findChild<QLineEdit*>()) != nullptr,
                             5000);
    editor->selectAll();
    QTest::keyClicks(editor, "Archive");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(Labels(localPane), (QStringList{"", "Archive", "Music"}), 5000);
    EXPECT_TRUE(fs::is_directory(local / "Archive"));

    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(LoadLocalFolder(savedFile), local.string() + "/");
    EXPECT_EQ(device::DarTransport(), nullptr);
}

TEST(QtMessageQueueTest, PostedCallsRunInOrderAndOneShotTimersStopThemselves) {
    QObject context;
    QtMessageQueue queue(&context);
    std::string log;
    queue.post([&] { log += "a"; });
    queue.post([&] { log += "b"; });
    queue.startTimer(10, 1, [&] {
        queue.stopTimer(10);
        log += "t";
    });
    EXPECT_TRUE(queue.timerActive(10));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(log), QString("abt"), 2000);
    EXPECT_FALSE(queue.timerActive(10));
}

}  // namespace
}  // namespace vp::ui::testing

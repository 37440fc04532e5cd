// Opening a recording on the recorder from the real window: it is copied to
// the temporary playback file and the player window opens on it, modal over
// the main window, titled after the recording's place on the recorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "playback/qt/player_window.h"
#include "screen_rig.h"
#include "transfer/recording_format.h"

namespace vp::ui::testing {
namespace {

TEST(PlayerLaunchTest, OpeningARecorderRecordingPlaysItInThePlayerWindow) {
    ScreenRig rig("player");
    ASSERT_TRUE(rig.start());
    MainWindowWidget* window = rig.window.get();
    auto* recorder = window->findChild<QListView*>("recorderPane");
    ASSERT_TRUE(recorder);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->model()->rowCount(), 5, 5000);
    QTest::mouseDClick(recorder->viewport(), Qt::LeftButton, {},
                       recorder->visualRect(recorder->model()->index(0, 0)).center());
    QTRY_COMPARE_WITH_TIMEOUT(recorder->model()->rowCount(), 4, 5000);

    // The player runs modally: look at it from inside its own event loop, then leave by Exit.
    std::string shownName;
    bool sawPlayer = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* player = dynamic_cast<playback::PlayerWindow*>(QApplication::activeModalWidget());
        if (player == nullptr) {
            return;
        }
        sawPlayer = true;
        shownName = player->fileNameBox()->text().toStdString();
        poll.stop();
        player->exitButton()->click();
    });
    poll.start();

    // A001 is row 1 (row 0 is the way back up).
    QTest::mouseDClick(recorder->viewport(), Qt::LeftButton, {},
                       recorder->visualRect(recorder->model()->index(1, 0)).center());
    QTRY_VERIFY_WITH_TIMEOUT(sawPlayer, 10000);
    EXPECT_EQ(shownName, "[RUD]/Folder A/a001.SP");
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 10000);
    EXPECT_TRUE(std::filesystem::exists(transfer::TemporaryPlaybackPath()));
    EXPECT_EQ(rig.recorder().state().folder(1).size(), 3u);
}

}  // namespace
}  // namespace vp::ui::testing

// A real drag on Qt's offscreen platform: a recording grabbed in the
// recorder pane and released over the local pane is copied into the local
// folder by the copy sequence, through the real progress window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <memory>

#include "screen_rig.h"

namespace vp::ui::testing {
namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DragAndDropTest, ARecordingDraggedOntoTheLocalPaneIsCopiedThere) {
    ScreenRig rig("drag");
    ASSERT_TRUE(rig.start());
    const std::vector<std::uint8_t> a001 = rig.recorder().state().folder(1)[0].stream;
    MainWindowWidget* window = rig.window.get();

    auto* recorder = window->findChild<QListView*>("recorderPane");
    auto* localPane = window->findChild<QListView*>("localPane");
    ASSERT_TRUE(recorder && localPane);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->model()->rowCount(), 5, 5000);
    QTest::mouseDClick(recorder->viewport(), Qt::LeftButton, {},
                       recorder->visualRect(recorder->model()->index(0, 0)).center());
    QTRY_COMPARE_WITH_TIMEOUT(recorder->model()->rowCount(), 4, 5000);

    // Grab A001 and move until the drag begins: its picture appears and the
    // cursor says that nothing can be dropped here. While the button is held
    // the recorder pane gets the pointer's events wherever it goes: over the
    // local pane the cursor becomes the arrow, and releasing there drops.
    QWidget* grabber = recorder->viewport();
    const QPoint grab = recorder->visualRect(recorder->model()->index(1, 0)).center();
    const auto overLocal = [&](QPoint at) {
        return grabber->mapFromGlobal(localPane->viewport()->mapToGlobal(at));
    };
    QTest::mousePress(grabber, Qt::LeftButton, {}, grab);
    QTest::mouseMove(grabber, grab + QPoint(4, 0));
    QTest::mouseMove(grabber, grab + QPoint(40, 0));
    auto* picture = window->findChild<QLabel*>("dragPicture");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isVisible());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    QTest::mouseMove(grabber, overLocal({10, 10}));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QTest::mouseMove(grabber, overLocal({60, 50}));
    QTest::mouseRelease(grabber, Qt::LeftButton, {}, overLocal({60, 50}));
    EXPECT_FALSE(picture->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const fs::path copied = rig.local / "A001.SP";
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(copied) && !window->flows().busy(), 10000);
    std::string expected = "KXQDAR";
    expected += '\2';
    expected += '\0';
    expected.append(a001.begin(), a001.end());
    EXPECT_EQ(ReadText(copied), expected);
    EXPECT_TRUE(rig.prompter.shown().empty());
    EXPECT_EQ(rig.recorder().state().folder(1).size(), 3u);  // a drop copies
    EXPECT_EQ(window->findChild<QDialog*>("copyProgress"), nullptr);
    EXPECT_TRUE(window->isEnabled());
}

}  // namespace
}  // namespace vp::ui::testing

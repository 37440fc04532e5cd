// Dragging items from one pane to the other, inside the main window: the
// grabbed row's picture follows the pointer with its hot spot where the row
// was grabbed, the cursor is the normal arrow over the other pane and the
// "no drop" cursor anywhere else, and releasing the button over the other
// pane drops. The pointer stays with the pane it was pressed in while the
// button is held, so the drag follows it across the window; Escape or a
// lost grab ends the drag without a drop.
//
// (Not the desktop's drag and drop: nothing leaves the window, and the drag
// needs no platform support, so it works the same everywhere, the offscreen
// platform of the tests included.)
#pragma once

#include <QObject>
#include <QPoint>

class QLabel;

namespace vp::ui {

class PaneView;

class PaneDrag : public QObject {
    Q_OBJECT
  public:
    // `window` holds the drag's picture; `first` and `second` are the panes.
    PaneDrag(QWidget* window, PaneView* first, PaneView* second);
    ~PaneDrag() override;

    // Begins dragging `row` of `source`, grabbed at `grabbedAt` (its viewport's coordinates).
    void begin(PaneView* source, int row, const QPoint& grabbedAt);
    bool active() const { return source_ != nullptr; }

  Q_SIGNALS:
    // Released over the other pane (sent after the drag has ended).
    void dropped(PaneView* source, PaneView* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The pane under `globalPos` that takes this drag, or null.
    PaneView* targetAt(const QPoint& globalPos) const;
    void follow(const QPoint& globalPos);
    void end(PaneView* target);

    QWidget* window_;
    PaneView* first_;
    PaneView* second_;
    QLabel* picture_;
    PaneView* source_ = nullptr;
    QPoint hotSpot_;
};

}  // namespace vp::ui

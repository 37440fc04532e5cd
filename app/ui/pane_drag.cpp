/*
 * Moves a faded picture of the grabbed row with the pointer and reports a drop when the left
 * button is released over the other pane. `begin` installs an application-wide event filter and a
 * cursor override. `eventFilter` then takes the mouse and key events, moving the picture through
 * `follow` or finishing through `end`. `end` removes the filter and the cursor, then sends
 * `dropped` queued. `source_` is the only drag state: non-null means a drag is running.
 */
#include "pane_drag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "pane_view.h"

namespace vp::ui {
namespace {

constexpr qreal kPictureOpacity = 0.6;

// The row's picture, see-through so that the panes show under it.
QPixmap Faded(const QPixmap& picture) {
    // The picture is drawn at 0.6 opacity onto a transparent pixmap with the same device pixel
    // ratio, so it keeps its size on high-density screens.
    QPixmap faded(picture.size());
    faded.setDevicePixelRatio(picture.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(kPictureOpacity);
    painter.drawPixmap(0, 0, picture);
    return faded;
}

bool Contains(const QWidget* widget, const QPoint& globalPos) {
    return widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(globalPos));
}

}  // namespace

PaneDrag::PaneDrag(QWidget* window, PaneView* first, PaneView* second)
    : QObject(window),
      window_(window),
      first_(first),
      second_(second),
      picture_(new QLabel(window)) {
    picture_->setObjectName("dragPicture");
    // The label under the pointer must never be the widget that receives the mouse events.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_->hide();
}

PaneDrag::~PaneDrag() {
    // Destroyed mid-drag: the filter and the cursor override are undone here because `end` will
    // not run.
    if (active()) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

void PaneDrag::begin(PaneView* source, int row, const QPoint& grabbedAt) {
    if (active()) {
        return;
    }
    source_ = source;
    const QRect cell = source->visualRect(source->model()->index(row, 0));
    // The offset of the grab inside the row's cell. For example, a grab at (40,30) in a cell whose
    // top-left is (0,24) gives a hot spot of (40,6), and `follow` keeps that point of the picture
    // under the pointer.
    hotSpot_ = grabbedAt - cell.topLeft();
    picture_->setPixmap(Faded(source->rowPicture(row)));
    picture_->adjustSize();
    picture_->raise();
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    qApp->installEventFilter(this);
    follow(source->viewport()->mapToGlobal(grabbedAt));
    picture_->show();
}

PaneView* PaneDrag::targetAt(const QPoint& globalPos) const {
    // The source pane can never be a target; only the other pane under the pointer can.
    PaneView* other = source_ == first_ ? second_ : first_;
    return Contains(other, globalPos) ? other : nullptr;
}

void PaneDrag::follow(const QPoint& globalPos) {
    picture_->move(window_->mapFromGlobal(globalPos) - hotSpot_);
    // The arrow cursor shows that a release here would drop; the forbidden cursor shows it would
    // not.
    QApplication::changeOverrideCursor(targetAt(globalPos) != nullptr ? Qt::ArrowCursor
                                                                      : Qt::ForbiddenCursor);
}

void PaneDrag::end(PaneView* target) {
    PaneView* source = source_;
    // `source_` is cleared first, so `active()` is false and the filter lets events through from
    // here on.
    source_ = nullptr;
    qApp->removeEventFilter(this);
    picture_->hide();
    QApplication::restoreOverrideCursor();
    if (target != nullptr) {
        // Queued: the copy runs after the mouse event that ended the drag.
        QMetaObject::invokeMethod(
            this, [this, source, target] { Q_EMIT dropped(source, target); }, Qt::QueuedConnection);
    }
}

bool PaneDrag::eventFilter(QObject* watched, QEvent* event) {
    if (!active()) {
        return QObject::eventFilter(watched, event);
    }
    // Losing the application's activation ends the drag without a drop, and the event is passed
    // on.
    if (event->type() == QEvent::ApplicationDeactivate) {
        end(nullptr);
        return false;
    }
    // Events are taken where they reach a widget: the window below keeps its
    // own account of the button and the grab.
    if (!watched->isWidgetType()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseMove:
            follow(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease: {
            auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() != Qt::LeftButton) {
                // Releases of buttons other than the left one are swallowed and leave the drag
                // running.
                return true;
            }
            end(targetAt(release->globalPosition().toPoint()));
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            end(nullptr);  // the release was lost: the drag is over
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                end(nullptr);
            }
            // Every key press is swallowed during a drag; only Escape ends it.
            return true;
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace vp::ui

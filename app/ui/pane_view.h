// One pane on the screen: a large-icon list that shows a PaneModel and hands
// the user's clicks, keys, right clicks and label edits to the window.
// The list reads the rows straight from the PaneModel (no item objects), so
// a folder of 100,000 files is shown as fast as it is read.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <optional>

#include "pane_model.h"

namespace vp::ui {

// Takes the text typed into the in-place editor without writing it into the
// list: the pane's logic decides what the label becomes.
class LabelEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    // Every row takes one grid cell, whatever its label (so the list can
    // lay out many rows without measuring each).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  Q_SIGNALS:
    void textCommitted(const QString& text) const;
};

// The rows of a PaneModel as Qt's list reads them.
class PaneItemModel : public QAbstractListModel {
  public:
    PaneItemModel(const QList<QIcon>& images, bool editable, QObject* parent)
        : QAbstractListModel(parent), images_(images), editable_(editable) {}

    // The rows changed (or a first model is shown).
    void reset(const PaneModel* model);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    const PaneModel* model_ = nullptr;
    QList<QIcon> images_;
    bool editable_;
};

class PaneView : public QListView {
    Q_OBJECT
  public:
    PaneView(const QList<QIcon>& images, bool editable, QWidget* parent = nullptr);

    // Shows what changed in `model` since the last call.
    void showModel(const PaneModel& model);

    // Dragging: `mayStart` decides whether the row grabbed may be dragged
    // (PaneDrag carries the drag itself).
    void setDragStarter(std::function<bool(int row)> mayStart) { mayStart_ = std::move(mayStart); }
    // The picture of `row` as the list shows it.
    QPixmap rowPicture(int row);

  Q_SIGNALS:
    void focusReceived();
    void rowsSelected(const std::vector<int>& rows);
    void rowDoubleClicked(std::optional<int> row);
    void contextMenuRequested(std::optional<int> row, const QPoint& globalPos);
    void deletePressed();
    void selectAllPressed();
    // The in-place editor closed: the text typed, or nothing when abandoned.
    void labelEditEnded(const std::optional<std::string>& typed);
    // The user began to drag `row`, grabbed at `grabbedAt` (viewport coordinates).
    void dragStarted(int row, const QPoint& grabbedAt);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The list saw the pointer move far enough with a row held.
    void startDrag(Qt::DropActions supportedActions) override;

  private:
    std::optional<int> rowAt(const QPoint& viewportPos) const;
    void applySelection(const PaneModel& model);
    void reportSelection();

    PaneItemModel* items_;
    bool applying_ = false;  // the model is being shown: no notices back
    std::optional<QString> committedText_;
    std::function<bool(int row)> mayStart_;
    QPoint pressPosition_;
    std::uint64_t rowsRevision_ = UINT64_MAX;
    std::uint64_t selectionRevision_ = UINT64_MAX;
    std::uint64_t editRevision_ = 0;
};

}  // namespace vp::ui

/*
 * Shows a PaneModel in a QListView in icon mode. PaneItemModel reads the rows and icons straight
 * from the model through a pointer. showModel compares the model's three revisions with the last
 * ones seen: new rows reset the adapter and force the selection to be applied again, a new
 * selection is copied into Qt's selection model with applying_ set so no change is reported back,
 * and a new edit request opens the editor. In the other direction, the user's actions leave as
 * signals. The delegate catches committed text so the list never writes it, and a queued
 * closeEditor handler reports it.
 */
#include "pane_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vp::ui {
namespace {

constexpr int kCellWidth = 96;
constexpr int kCellHeight = 68;

}  // namespace

// The model and index are ignored; the text only travels out through textCommitted. Qt calls this
// only when an edit is committed, so an abandoned edit leaves committedText_ empty.
void LabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                     const QModelIndex&) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        Q_EMIT textCommitted(line->text());
    }
}

QSize LabelEditDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // 90 by 64, which is 6 and 4 less than the grid cell and leaves a margin around each item.
    return QSize(kCellWidth - 6, kCellHeight - 4);
}

void PaneItemModel::reset(const PaneModel* model) {
    // Qt's list is told to drop its indexes and row count even when the pointer stays the same and
    // only the rows behind it changed.
    beginResetModel();
    model_ = model;
    endResetModel();
}

int PaneItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || model_ == nullptr ? 0 : model_->rowCount();
}

QVariant PaneItemModel::data(const QModelIndex& index, int role) const {
    // The logic may change the rows a moment before the list hears of it.
    if (model_ == nullptr || !model_->validRow(index.row())) {
        return {};
    }
    const PaneRow& row = model_->row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(row.label);
        case Qt::DecorationRole:
            // An image number outside the icon list gives an empty QIcon.
            return images_.value(row.image);
        default:
            return {};
    }
}

Qt::ItemFlags PaneItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Without ItemIsEditable, edit() in showModel would not open an editor, so a pane that is not
    // editable never edits a label in place.
    return editable_ ? flags | Qt::ItemIsEditable : flags;
}

PaneView::PaneView(const QList<QIcon>& images, bool editable, QWidget* parent)
    : QListView(parent), items_(new PaneItemModel(images, editable, this)) {
    setModel(items_);
    setViewMode(QListView::IconMode);
    setIconSize(QSize(32, 32));
    setGridSize(QSize(kCellWidth, kCellHeight));
    setWordWrap(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);  // a folder of many files lays out in steps
    setBatchSize(2000);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // editing starts only when the logic asks
    setDragEnabled(true);  // the list tells when a drag begins; PaneDrag carries it
    setTextElideMode(Qt::ElideMiddle);

    auto* delegate = new LabelEditDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &LabelEditDelegate::textCommitted, this,
            [this](const QString& text) { committedText_ = text; });
    // Queued: the logic may refill the list or open a new editor, which it
    // must not do while the list is still closing this one.
    connect(
        delegate, &QAbstractItemDelegate::closeEditor, this,
        [this] {
            std::optional<std::string> typed;
            if (committedText_) {
                typed = committedText_->toStdString();
            }
            committedText_.reset();
            Q_EMIT labelEditEnded(typed);
        },
        Qt::QueuedConnection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selections made by applySelection are skipped here, so the model's own selection is not
        // reported back to it.
        if (!applying_) {
            reportSelection();
        }
    });
}

void PaneView::showModel(const PaneModel& model) {
    applying_ = true;
    // After a reset Qt's list has no selection left, so selectionRevision_ is set to UINT64_MAX to
    // force the selection to be applied again, even if the model's selection revision has not
    // changed.
    if (model.rowsRevision() != rowsRevision_) {
        items_->reset(&model);
        rowsRevision_ = model.rowsRevision();
        selectionRevision_ = UINT64_MAX;
    }
    if (model.selectionRevision() != selectionRevision_) {
        applySelection(model);
        selectionRevision_ = model.selectionRevision();
    }
    // applying_ is cleared before the editor opens; setting the current index with NoUpdate does
    // not change the selection anyway.
    applying_ = false;
    if (model.editRevision() != editRevision_) {
        editRevision_ = model.editRevision();
        // The row is checked again because it is out of range if the rows shrank after the
        // request.
        if (const std::optional<int> row = model.labelEditRow(); row && model.validRow(*row)) {
            const QModelIndex target = items_->index(*row, 0);
            scrollTo(target);
            // NoUpdate moves the keyboard cursor to the row without changing the selection.
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
            edit(target);
        }
    }
}

void PaneView::applySelection(const PaneModel& model) {
    QItemSelection selection;
    for (int row : model.selectedRows()) {
        const QModelIndex index = items_->index(row, 0);
        selection.select(index, index);
    }
    // ClearAndSelect replaces the whole selection, so an empty list of selected rows clears it.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void PaneView::reportSelection() {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    // selectedIndexes comes in no set order, so the rows are sorted to match PaneModel's ascending
    // order.
    std::sort(rows.begin(), rows.end());
    Q_EMIT rowsSelected(rows);
}

std::optional<int> PaneView::rowAt(const QPoint& viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
}

void PaneView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    Q_EMIT focusReceived();
}

void PaneView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT deletePressed();
    } else if (event->matches(QKeySequence::SelectAll)) {
        Q_EMIT selectAllPressed();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return acts on the item under the keyboard cursor as a double click would.
        const QModelIndex current = currentIndex();
        // Return does nothing unless the row under the keyboard cursor is also selected.
        if (current.isValid() && selectionModel()->isSelected(current)) {
            Q_EMIT rowDoubleClicked(current.row());
        }
    } else if (event->key() == Qt::Key_Escape) {
        // An ignored event goes on to the parent widget.
        event->ignore();  // the window's: Escape closes it
    } else {
        QListView::keyPressEvent(event);
    }
}

void PaneView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class is not called, so a double click neither selects nor edits. A double click on
    // empty space sends an empty row.
    if (event->button() == Qt::LeftButton) {
        Q_EMIT rowDoubleClicked(rowAt(event->position().toPoint()));
    }
}

void PaneView::contextMenuEvent(QContextMenuEvent* event) {
    Q_EMIT contextMenuRequested(rowAt(event->pos()), event->globalPos());
}

void PaneView::mousePressEvent(QMouseEvent* event) {
    // The position is kept because startDrag gets no position; it tells which row was grabbed.
    pressPosition_ = event->position().toPoint();
    QListView::mousePressEvent(event);
}

void PaneView::startDrag(Qt::DropActions) {
    const std::optional<int> row = rowAt(pressPosition_);
    // The base class's drag is never started: the pane only signals the drag, and only when a
    // starter has been set and it accepts the row.
    if (row && mayStart_ && mayStart_(*row)) {
        Q_EMIT dragStarted(*row, pressPosition_);
    }
}

QPixmap PaneView::rowPicture(int row) {
    return viewport()->grab(visualRect(items_->index(row, 0)));
}

}  // namespace vp::ui

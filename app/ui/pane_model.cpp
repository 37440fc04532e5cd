/*
 * Keeps one pane's rows, a selection vector with one flag per row, an optional row to edit in
 * place, and three revision counters. Each change raises only the counters of what it changed:
 * rows, selection, or the edit request. PaneView::showModel compares the counters with the ones it
 * saw last to decide what to redraw. A sorted model places each added row by CompareLabels.
 */
#include "pane_model.h"

#include <algorithm>

namespace vp::ui {

// Only ASCII A to Z are folded. Other bytes, including those above 127, are compared as they are,
// unsigned. Example: "abc" against "ABD" gives 'c' - 'd' = -1. When one label is a prefix of the
// other, the shorter comes first: "ab" < "abc".
int CompareLabels(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        auto fold = [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
        };
        const int difference = fold(a[i]) - fold(b[i]);
        if (difference != 0) {
            return difference;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void PaneModel::clear() {
    // The selection revision rises only when something was selected, since clearing an empty
    // selection changes nothing the view shows.
    const bool hadSelection =
        std::find(selected_.begin(), selected_.end(), true) != selected_.end();
    rows_.clear();
    selected_.clear();
    editRow_.reset();
    ++rowsRevision_;
    if (hadSelection) {
        ++selectionRevision_;
    }
}

int PaneModel::add(PaneRow row) {
    auto position = rows_.end();
    if (sorted_) {
        // upper_bound places the row after any rows with an equal label, so equal labels keep the
        // order they were added in. It relies on rows_ already being in label order.
        position = std::upper_bound(
            rows_.begin(), rows_.end(), row,
            [](const PaneRow& a, const PaneRow& b) { return CompareLabels(a.label, b.label) < 0; });
    }
    const auto index = position - rows_.begin();
    rows_.insert(position, std::move(row));
    // The flag is inserted at the same index as the row, so the two vectors keep the same length
    // and each flag moves along with its row.
    selected_.insert(selected_.begin() + index, false);
    ++rowsRevision_;
    return static_cast<int>(index);
}

void PaneModel::assign(std::vector<PaneRow> rows) {
    rows_ = std::move(rows);
    selected_.assign(rows_.size(), false);
    editRow_.reset();
    ++rowsRevision_;
    // Every flag is reset, so the selection revision rises along with the rows revision.
    ++selectionRevision_;
}

std::vector<int> PaneModel::selectedRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        if (selected_[i]) {
            rows.push_back(static_cast<int>(i));
        }
    }
    return rows;
}

bool PaneModel::isSelected(int row) const {
    return validRow(row) && selected_[static_cast<std::size_t>(row)];
}

void PaneModel::setSelectedRows(const std::vector<int>& rows) {
    // Row numbers that are out of range are dropped and duplicates have no extra effect. The
    // revision rises only when the flags really differ, so sending the view's own selection back
    // does not count as a change.
    std::vector<bool> selected(rows_.size(), false);
    for (int row : rows) {
        if (validRow(row)) {
            selected[static_cast<std::size_t>(row)] = true;
        }
    }
    if (selected != selected_) {
        selected_ = std::move(selected);
        ++selectionRevision_;
    }
}

void PaneModel::selectAllFrom(int firstRow) {
    std::vector<bool> selected(rows_.size(), false);
    // A negative start counts as 0 and a start past the end selects nothing. Example: with 5 rows,
    // firstRow = 2 selects rows 2, 3 and 4 and clears rows 0 and 1.
    for (std::size_t i = static_cast<std::size_t>(std::max(firstRow, 0)); i < selected.size();
         ++i) {
        selected[i] = true;
    }
    if (selected != selected_) {
        selected_ = std::move(selected);
        ++selectionRevision_;
    }
}

std::optional<int> PaneModel::firstSelectedFrom(int from) const {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < selected_.size(); ++i) {
        if (selected_[i]) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Row numbers out of range are ignored. A valid row raises the revision even when it is already
// the edit row, so asking again opens the editor again.
void PaneModel::requestLabelEdit(int row) {
    if (validRow(row)) {
        editRow_ = row;
        ++editRevision_;
    }
}

}  // namespace vp::ui

// A list pane as the large-icon list holds it: rows with a label and an
// image, the selection, and a request to edit a label in place. The panes'
// logic writes it; the window shows it. Each kind of change bumps its own
// revision so that the window redraws only what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pane_images.h"

namespace vp::ui {

struct PaneRow {
    std::string label;
    int image = IMG_FILE;

    bool operator==(const PaneRow&) const = default;
};

class PaneModel {
  public:
    // A list that keeps itself in ascending label order (the recorder pane).
    explicit PaneModel(bool sorted = false) : sorted_(sorted) {}

    const std::vector<PaneRow>& rows() const { return rows_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool validRow(int row) const { return row >= 0 && row < rowCount(); }
    const PaneRow& row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    void clear();
    // Adds `row` and returns where it went: at the end, or in a sorted list
    // at its place in label order (after rows with an equal label).
    int add(PaneRow row);
    // Replaces every row at once (filling a folder of many files).
    void assign(std::vector<PaneRow> rows);

    // Selection, by row number in ascending order.
    std::vector<int> selectedRows() const;
    bool isSelected(int row) const;
    void setSelectedRows(const std::vector<int>& rows);
    void selectAllFrom(int firstRow);
    // The first selected row at or after `from`.
    std::optional<int> firstSelectedFrom(int from) const;

    // Asks the window to open the in-place editor on `row`.
    void requestLabelEdit(int row);
    std::optional<int> labelEditRow() const { return editRow_; }
    void endLabelEdit() { editRow_.reset(); }

    std::uint64_t rowsRevision() const { return rowsRevision_; }
    std::uint64_t selectionRevision() const { return selectionRevision_; }
    std::uint64_t editRevision() const { return editRevision_; }

  private:
    bool sorted_;
    std::vector<PaneRow> rows_;
    std::vector<bool> selected_;
    std::optional<int> editRow_;
    std::uint64_t rowsRevision_ = 0;
    std::uint64_t selectionRevision_ = 0;
    std::uint64_t editRevision_ = 0;
};

// Case-insensitive order of labels: each byte folded to lower case (ASCII),
// then compared as unsigned bytes. Negative, zero or positive.
int CompareLabels(const std::string& a, const std::string& b);

}  // namespace vp::ui

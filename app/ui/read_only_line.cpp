#include "read_only_line.h"

#include <QLineEdit>

namespace vp::ui {

// Creates a read-only line edit with no parent, which takes no keyboard focus and carries the
// given object name.
QLineEdit* ReadOnlyLine(const char* objectName) {
    auto* line = new QLineEdit;
    line->setReadOnly(true);
    line->setFocusPolicy(Qt::NoFocus);
    line->setObjectName(objectName);
    return line;
}

}  // namespace vp::ui

// A one-line text field that shows what the program writes into it and takes
// neither typing nor the keyboard focus.
#pragma once

class QLineEdit;

namespace vp::ui {

QLineEdit* ReadOnlyLine(const char* objectName);

}  // namespace vp::ui

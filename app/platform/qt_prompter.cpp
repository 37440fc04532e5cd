/*
 * Turns the Prompter's icon and button kinds into QMessageBox ones, shows the box modally and
 * turns the pressed button back into a PromptAnswer.
 */
#include "qt_prompter.h"

#include <QMessageBox>

namespace vp {
namespace {

QMessageBox::Icon BoxIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Exclamation:
            return QMessageBox::Warning;
        case PromptIcon::Stop:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    // None and any value outside the enum give a box with no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case PromptButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case PromptButtons::Ok:
            break;
    }
    // Ok, and any other value, give a single OK button.
    return QMessageBox::Ok;
}

}  // namespace

PromptAnswer QtPrompter::ask(const std::string& caption, const std::string& text,
                             PromptButtons buttons, PromptIcon icon) {
    // parent_ is a QPointer, so if the parent window has been destroyed the box opens without a
    // parent instead of referring to a dead widget.
    QMessageBox box(BoxIcon(icon),
                    QString::fromStdString(caption.empty() ? kProgramCaption : caption),
                    QString::fromStdString(text), BoxButtons(buttons), parent_.data());
    switch (box.exec()) {
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Cancel:
            return PromptAnswer::Cancel;
        default:
            // Closing a question box with Escape or its close box answers
            // the most cautious way.
            if (buttons == PromptButtons::YesNoCancel) {
                return PromptAnswer::Cancel;
            }
            // Whatever way it is closed, an OK box answers Ok. A Yes/No box closed without
            // pressing a button answers No.
            return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
}

}  // namespace vp

/*
 * Implements the copy progress window as a window-modal Qt dialog and wraps it for the copy code.
 * Cancel, Escape and the close box all lead to one method, which sets the cancelled flag and runs
 * the callback given at creation; the dialog stays open. The wrapper holds the dialog through a
 * guarded pointer, so each call does nothing once the owner has deleted it, and destroying the
 * wrapper deletes the dialog.
 */
#include "copy_progress_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "read_only_line.h"

namespace vp::ui {

CopyProgressDialog::CopyProgressDialog(QWidget* owner, std::function<void()> cancelPressed)
    : QDialog(owner),
      cancelPressed_(std::move(cancelPressed)),
      fileLine_(ReadOnlyLine("copyFileLine")),
      bar_(new QProgressBar),
      cancel_(new QPushButton(QString::fromStdString(CopyProgressCancelText()))) {
    setObjectName("copyProgress");
    setWindowTitle(QString::fromStdString(CopyProgressTitle()));
    // The owner takes no input while this window is shown.
    setWindowModality(Qt::WindowModal);
    bar_->setObjectName("copyProgressBar");
    // A range of 0..1 at value 0 shows an empty bar until setRange gives the real maximum.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    cancel_->setObjectName("copyCancel");
    // Without auto-default, focus on Cancel does not make Enter press it.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &CopyProgressDialog::pressCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(fileLine_, 0, 0, 1, 2);
    grid->addWidget(ReadOnlyLine("copySecondLine"), 1, 0, 1, 2);  // nothing writes it
    grid->addWidget(bar_, 2, 0);
    grid->addWidget(cancel_, 2, 1);
    grid->setColumnStretch(0, 1);
    setMinimumWidth(360);
    setFixedHeight(sizeHint().height());
}

void CopyProgressDialog::pressCancel() {
    // A disabled Cancel also ignores Escape and the close box, because both of them come here.
    if (!cancel_->isEnabled()) {
        return;
    }
    cancelled_ = true;
    if (cancelPressed_) {
        cancelPressed_();
    }
}

void CopyProgressDialog::reject() {
    pressCancel();
}

void CopyProgressDialog::closeEvent(QCloseEvent* event) {
    // The close is refused; the window goes only when the wrapper deletes it.
    event->ignore();
    pressCancel();
}

QtCopyProgressWindow::QtCopyProgressWindow(QWidget* owner, std::function<void()> cancelPressed)
    : dialog_(new CopyProgressDialog(owner, std::move(cancelPressed))) {}

QtCopyProgressWindow::~QtCopyProgressWindow() {
    // If the owner already deleted the dialog, the guarded pointer is null and this delete does
    // nothing.
    delete dialog_.data();  // gives the owner its input back
}

void QtCopyProgressWindow::show() {
    if (dialog_ && !dialog_->isVisible()) {
        dialog_->show();
    }
}

void QtCopyProgressWindow::setRange(int maximum) {
    if (dialog_) {
        dialog_->bar()->setRange(0, maximum);
    }
}

void QtCopyProgressWindow::setPosition(int position) {
    if (dialog_) {
        dialog_->bar()->setValue(position);
    }
}

void QtCopyProgressWindow::setFileLine(const std::string& name) {
    if (dialog_) {
        dialog_->fileLine()->setText(QString::fromStdString(name));
    }
}

void QtCopyProgressWindow::setCancelEnabled(bool enabled) {
    if (dialog_) {
        dialog_->cancelButton()->setEnabled(enabled);
    }
}

bool QtCopyProgressWindow::cancelled() const {
    return dialog_ && dialog_->cancelled();
}

void QtCopyProgressWindow::runPendingMessages() {
    // This runs the whole application's queue, so the main window's timers and paints also run
    // here.
    QCoreApplication::processEvents();
}

}  // namespace vp::ui

/*
 * Puts FlashWriterWindow on the screen. The constructor builds the bar and the Done button and
 * gives the logic a callback that redraws them through showState. runModal opens the logic before
 * entering the event loop. done closes the logic before the dialog ends. showState copies the
 * logic's range, position and Done state onto the widgets.
 */
#include "flash_writer_dialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vp::ui {

// queue_ is declared before logic_, so the writer is handed a queue that is already built; the
// widgets are built before logic_ for the same reason.
FlashWriterDialog::FlashWriterDialog(QWidget* parent, Prompter& prompter,
                                     const std::filesystem::path& folder)
    : QDialog(parent),
      bar_(new QProgressBar),
      doneButton_(new QPushButton(QString::fromStdString(FlashWriterDoneText()))),
      logic_(queue_, prompter, folder, [this] { showState(); }) {
    setObjectName("formatWindow");
    setWindowTitle(QString::fromStdString(FlashWriterWindowTitle()));
    bar_->setObjectName("formatProgress");
    bar_->setTextVisible(false);
    doneButton_->setObjectName("formatDone");
    doneButton_->setEnabled(false);
    connect(doneButton_, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(doneButton_, 0, Qt::AlignRight);
    setMinimumWidth(320);
}

// When open fails, exec is never reached, so no window appears.
void FlashWriterDialog::runModal() {
    if (!logic_.open()) {
        return;  // the user was told; nothing was written
    }
    showState();
    exec();
}

// Done (via accept), the close box and Escape (via reject) all pass through done, so the writer is
// closed here on every way out rather than in runModal.
void FlashWriterDialog::done(int result) {
    logic_.close();  // the step timer goes with the window
    QDialog::done(result);
}

void FlashWriterDialog::showState() {
    bar_->setRange(0, logic_.progressMaximum());
    bar_->setValue(logic_.progressPosition());
    doneButton_->setEnabled(logic_.doneEnabled());
    // Once the flash end was sent, Done becomes the default button and takes the focus, so Enter
    // closes the window.
    if (logic_.doneEnabled()) {
        doneButton_->setDefault(true);
        doneButton_->setFocus();
    }
}

}  // namespace vp::ui

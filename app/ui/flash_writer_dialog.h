// The format window on the screen: a progress bar and a Done button over
// FlashWriterWindow, run modally. Its step timer lives on the dialog's own
// queue and stops when the dialog closes, however it is closed.
#pragma once

#include <QDialog>

#include <filesystem>

#include "flash_writer_window.h"
#include "platform/prompter.h"
#include "platform/qt_message_queue.h"

class QProgressBar;
class QPushButton;

namespace vp::ui {

class FlashWriterDialog : public QDialog {
    Q_OBJECT
  public:
    FlashWriterDialog(QWidget* parent, Prompter& prompter, const std::filesystem::path& folder);

    // Opens the window and runs it until it is closed; returns at once when
    // the flash files were refused.
    void runModal();

  protected:
    void done(int result) override;

  private:
    void showState();

    QtMessageQueue queue_{this};
    QProgressBar* bar_;
    QPushButton* doneButton_;
    FlashWriterWindow logic_;
};

class QtFlashWriterWindows : public FlashWriterWindows {
  public:
    QtFlashWriterWindows(QWidget* parent, Prompter& prompter, std::filesystem::path folder)
        : parent_(parent), prompter_(prompter), folder_(std::move(folder)) {}

    void runModal() override {
        FlashWriterDialog dialog(parent_, prompter_, folder_);
        dialog.runModal();
    }

  private:
    QWidget* parent_;
    Prompter& prompter_;
    std::filesystem::path folder_;
};

}  // namespace vp::ui

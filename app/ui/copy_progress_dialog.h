// The "Copying File..." window on the screen: the file's name, a second line
// that nothing writes, a progress bar and Cancel. It blocks input to the main
// window while it exists (a window-modal dialog shown without a loop of its
// own), so the main window keeps painting and only Cancel reaches the program.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

#include "copy_progress_window.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vp::ui {

class CopyProgressDialog : public QDialog {
    Q_OBJECT
  public:
    CopyProgressDialog(QWidget* owner, std::function<void()> cancelPressed);

    QLineEdit* fileLine() const { return fileLine_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool cancelled() const { return cancelled_; }

  protected:
    // Escape and the close box act as Cancel; the window stays until the copy ends.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void pressCancel();

    std::function<void()> cancelPressed_;
    QLineEdit* fileLine_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

// The window as the copies see it.
class QtCopyProgressWindow : public CopyProgressWindow {
  public:
    QtCopyProgressWindow(QWidget* owner, std::function<void()> cancelPressed);
    ~QtCopyProgressWindow() override;

    void show() override;
    void setRange(int maximum) override;
    void setPosition(int position) override;
    void setFileLine(const std::string& name) override;
    void setCancelEnabled(bool enabled) override;
    bool cancelled() const override;
    void runPendingMessages() override;

  private:
    // The main window deletes its children when it goes; the pointer notices.
    QPointer<CopyProgressDialog> dialog_;
};

class QtCopyProgressWindows : public CopyProgressWindows {
  public:
    explicit QtCopyProgressWindows(QWidget* owner) : owner_(owner) {}
    std::unique_ptr<CopyProgressWindow> create(std::function<void()> cancelPressed) override {
        return std::make_unique<QtCopyProgressWindow>(owner_, std::move(cancelPressed));
    }

  private:
    QWidget* owner_;
};

}  // namespace vp::ui

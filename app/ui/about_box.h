// The about box: the program's icon, its name and version, and a notice;
// it has no behaviour beyond closing.
#pragma once

#include <QDialog>

namespace vp::ui {

class AboutBox : public QDialog {
  public:
    explicit AboutBox(QWidget* parent = nullptr);
};

// "About Voice Parlex! " (with its trailing blank) or "バージョン情報".
QString AboutBoxTitle();

}  // namespace vp::ui

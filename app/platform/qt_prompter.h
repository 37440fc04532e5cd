// Message boxes as Qt shows them: the caption, the text, the buttons and the
// icon kind of the Prompter call, modal to the parent window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "prompter.h"

namespace vp {

class QtPrompter : public Prompter {
  public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    PromptAnswer ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                     PromptIcon icon) override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace vp

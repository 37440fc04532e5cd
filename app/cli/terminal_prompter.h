// The command-line front end's message boxes: messages go to standard error;
// questions are asked on the terminal, or answered by --yes / --no. Without a
// terminal and without either option every question is answered No, the
// answer that changes nothing.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/prompter.h"

namespace vp::cli {

enum class AnswerPolicy { Ask, AlwaysYes, AlwaysNo };

class TerminalPrompter : public Prompter {
  public:
    // `interactive`: standard input is a terminal that can be asked.
    TerminalPrompter(std::istream& in, std::ostream& err, AnswerPolicy policy, bool interactive)
        : in_(in), err_(err), policy_(policy), interactive_(interactive) {}

    PromptAnswer ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                     PromptIcon icon) override;

  private:
    PromptAnswer readAnswer(PromptButtons buttons);

    std::istream& in_;
    std::ostream& err_;
    AnswerPolicy policy_;
    bool interactive_;
};

// A message box text as terminal lines: carriage returns dropped, blank
// lines and the blanks that open a line removed.
std::string TerminalText(const std::string& text);

}  // namespace vp::cli

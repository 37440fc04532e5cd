// Every question and message the user sees goes through a Prompter: a modal
// box with a caption, a text, buttons and an icon. The windows implement it
// with Qt message boxes, the command-line front end on the terminal, and tests
// with ScriptedPrompter.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace vp {

enum class PromptIcon { None, Information, Exclamation, Stop, Question };
enum class PromptButtons { Ok, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// The caption shown when a message has none of its own.
inline constexpr const char* kProgramCaption = "PC Parlex!";

class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows the box and waits for the answer. An empty caption means the
    // program's own name.
    virtual PromptAnswer ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                             PromptIcon icon) = 0;

    // A message with only an OK button.
    void tell(const std::string& caption, const std::string& text, PromptIcon icon = PromptIcon::None) {
        ask(caption, text, PromptButtons::Ok, icon);
    }
    // A Yes/No question; true on Yes.
    bool confirm(const std::string& caption, const std::string& text, PromptIcon icon = PromptIcon::Question) {
        return ask(caption, text, PromptButtons::YesNo, icon) == PromptAnswer::Yes;
    }
};

// A prompter for tests: answers from a queue (then a default), and records
// every box it was asked to show.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        std::string caption;
        std::string text;
        PromptButtons buttons;
        PromptIcon icon;
    };

    explicit ScriptedPrompter(PromptAnswer fallback = PromptAnswer::Yes) : fallback_(fallback) {}

    void queue(PromptAnswer answer) { answers_.push_back(answer); }
    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        for (const Shown& box : shown_) {
            texts.push_back(box.text);
        }
        return texts;
    }
    void clear() { shown_.clear(); }

    PromptAnswer ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                     PromptIcon icon) override {
        shown_.push_back({caption, text, buttons, icon});
        if (buttons == PromptButtons::Ok) {
            return PromptAnswer::Ok;
        }
        if (answers_.empty()) {
            return fallback_;
        }
        const PromptAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

private:
    PromptAnswer fallback_;
    std::deque<PromptAnswer> answers_;
    std::vector<Shown> shown_;
};

}  // namespace vp

/*
 * Asks questions on the terminal. ask prints the message on standard error and answers Ok-only
 * messages at once. It next applies a fixed yes or no policy, then answers No when there is no
 * terminal to ask on. Only otherwise does it read lines from input until one is a valid answer.
 */
#include "terminal_prompter.h"

#include <istream>
#include <ostream>

namespace vp::cli {
namespace {

// Only ASCII letters are lowered; other bytes pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    // Spaces, tabs and carriage returns are cut from both ends, so " Y\r" becomes "Y" before
    // lowering.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// Every carriage return is dropped, as are spaces and newlines at the start of a line, so blank
// lines collapse. Trailing newlines are removed so the answer hint follows on the last line. For
// example, " Erase?\n\n" becomes "Erase?".
std::string TerminalText(const std::string& text) {
    std::string lines;
    bool lineStart = true;
    for (const char c : text) {
        if (c == '\r' || (lineStart && (c == ' ' || c == '\n'))) {
            continue;
        }
        lines += c;
        lineStart = c == '\n';
    }
    while (!lines.empty() && lines.back() == '\n') {
        lines.pop_back();
    }
    return lines;
}

PromptAnswer TerminalPrompter::readAnswer(PromptButtons buttons) {
    const bool offersCancel = buttons == PromptButtons::YesNoCancel;
    for (;;) {
        err_ << (offersCancel ? " [y/n/c] " : " [y/n] ") << std::flush;
        std::string line;
        if (!std::getline(in_, line)) {
            err_ << "\n";
            return PromptAnswer::No;  // input ended: change nothing
        }
        const std::string answer = Lower(Trim(line));
        if (answer == "y" || answer == "yes") {
            return PromptAnswer::Yes;
        }
        if (answer == "n" || answer == "no") {
            return PromptAnswer::No;
        }
        if (offersCancel && (answer == "c" || answer == "cancel")) {
            return PromptAnswer::Cancel;
        }
        // No newline after the hint: the loop prints the bracketed choices again on the same line.
        err_ << (offersCancel ? "Please answer y (yes), n (no) or c (cancel)."
                              : "Please answer y (yes) or n (no).");
    }
}

PromptAnswer TerminalPrompter::ask(const std::string& /*caption*/, const std::string& text,
                                   PromptButtons buttons, PromptIcon /*icon*/) {
    err_ << TerminalText(text);
    // Ok-only messages need no answer, so they bypass both the policy and the terminal check.
    if (buttons == PromptButtons::Ok) {
        err_ << "\n";
        return PromptAnswer::Ok;
    }
    switch (policy_) {
        case AnswerPolicy::AlwaysYes:
            err_ << " yes (--yes)\n";
            return PromptAnswer::Yes;
        case AnswerPolicy::AlwaysNo:
            err_ << " no (--no)\n";
            return PromptAnswer::No;
        case AnswerPolicy::Ask:
            break;
    }
    if (!interactive_) {
        err_ << " no (no terminal to ask on; --yes answers yes)\n";
        return PromptAnswer::No;
    }
    return readAnswer(buttons);
}

}  // namespace vp::cli

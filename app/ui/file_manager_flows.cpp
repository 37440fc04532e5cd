/*
 * Shows information prompts with an empty caption: one for a command that is unavailable, one for
 * a recording that cannot be played.
 */
#include "file_manager_flows.h"

#include "platform/prompter.h"

namespace vp::ui {

void UnavailableFlows::tellUnavailable() {
    prompter_.tell("", kUnavailableText, PromptIcon::Information);
}

void UnavailableFlows::tellCannotPlay() {
    prompter_.tell("", kCannotPlayText, PromptIcon::Information);
}

}  // namespace vp::ui

/*
 * Keeps, for one menu, which command ids it has and whether each is enabled, in a map from id to
 * flag. The initial-state functions build the starting record of each menu; `enable` and `disable`
 * then change only ids the record already has.
 */
#include "menu_state.h"

namespace vp::ui {

MenuState::MenuState(std::initializer_list<int> commands, std::initializer_list<int> disabled) {
    for (int command : commands) {
        // All listed commands are enabled first, so a command in both lists ends up present but
        // disabled. A command only in `disabled` is still added, as disabled.
        enabled_[command] = true;
    }
    for (int command : disabled) {
        enabled_[command] = false;
    }
}

bool MenuState::enabled(int command) const {
    const auto found = enabled_.find(command);
    // An id the menu does not have counts as disabled.
    return found != enabled_.end() && found->second;
}

void MenuState::enable(int command, bool on) {
    const auto found = enabled_.find(command);
    // Unknown ids are ignored rather than added, so the set of commands stays the one given at
    // construction.
    if (found != enabled_.end()) {
        found->second = on;
    }
}

std::vector<int> MenuState::commands() const {
    std::vector<int> commands;
    // The ids come out in ascending order, because `std::map` keeps them sorted.
    for (const auto& [command, on] : enabled_) {
        commands.push_back(command);
    }
    return commands;
}

MenuState InitialMainMenu() {
    return MenuState(
        {CMD_OPEN, CMD_PROPERTIES, CMD_RETURN, CMD_CLOSE, CMD_CUT, CMD_COPY, CMD_PASTE,
         CMD_ERASE_FILE, CMD_ERASE_FOLDER, CMD_ERASE_ALL, CMD_FORMAT, CMD_ABOUT, CMD_USER_MANUAL,
         CMD_IMPORT_AUDIO},
        {CMD_OPEN, CMD_PROPERTIES, CMD_RETURN, CMD_CUT, CMD_PASTE});
}

MenuState InitialRecorderContextMenu() {
    return MenuState({CMD_RECORDER_SAVE, CMD_CUT, CMD_COPY, CMD_PASTE, CMD_RECORDER_ERASE,
                      CMD_RECORDER_OPEN, CMD_RECORDER_PROPERTIES},
                     {CMD_COPY, CMD_CUT, CMD_PASTE});
}

MenuState InitialLocalContextMenu() {
    return MenuState({CMD_LOCAL_OPEN, CMD_CUT, CMD_COPY, CMD_PASTE, CMD_LOCAL_NEW_FOLDER,
                      CMD_LOCAL_RENAME, CMD_LOCAL_ERASE, CMD_LOCAL_PROPERTIES},
                     {CMD_COPY, CMD_CUT, CMD_PASTE});
}

}  // namespace vp::ui

// Which commands of a menu are enabled. The main menu is one record that the
// panes bring up to date as the selection and the focus change; a context
// menu is made afresh from its initial state at each right click.
#pragma once

#include <map>
#include <vector>

#include "command_ids.h"

namespace vp::ui {

class MenuState {
  public:
    MenuState() = default;
    MenuState(std::initializer_list<int> commands, std::initializer_list<int> disabled);

    bool enabled(int command) const;
    void enable(int command, bool on = true);
    void disable(int command) { enable(command, false); }
    bool has(int command) const { return enabled_.contains(command); }
    std::vector<int> commands() const;

    bool operator==(const MenuState&) const = default;

  private:
    std::map<int, bool> enabled_;
};

// The main menu at start-up: File "Open", "Properties", "Return" and Edit
// "Cut", "Paste" disabled, everything else enabled.
MenuState InitialMainMenu();
// The recorder pane's context menu: "Copy", "Cut", "Paste" disabled.
MenuState InitialRecorderContextMenu();
// The local pane's context menu: "Copy", "Cut", "Paste" disabled.
MenuState InitialLocalContextMenu();

}  // namespace vp::ui

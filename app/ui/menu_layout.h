// The menus as the window builds them: the menu bar's four menus, the two
// context menus, their items in order (0 is a separator), and every text in
// English and Japanese. The texts follow the system language.
#pragma once

#include <string>
#include <vector>

namespace vp::ui {

inline constexpr int kSeparator = 0;

struct MenuLayout {
    std::string title;
    std::vector<int> items;
};

// File, Edit, Erase, Help in the system language.
std::vector<MenuLayout> MainMenuLayout();
// Captions "Vortane RUD" and "Local Disk" in both languages.
MenuLayout RecorderContextMenuLayout();
MenuLayout LocalContextMenuLayout();

// The text of a command in the menus, in the system language.
std::string MenuText(int command);

// The simulated recorder's own menu (only with --device sim:DIR).
struct DeviceMenuTexts {
    std::string title;
    std::string plugIn;
    std::string unplug;
};
DeviceMenuTexts SimulatorMenuTexts();

}  // namespace vp::ui

// "VRTCFG.dat": the local folder the local pane showed when the application
// last closed. Layout: "VRTCFG", 0, L, the folder text (L bytes), 0, L.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vp::ui {

inline constexpr const char* kMyComputer = "[My Computer]";
inline constexpr const char* kSavedFolderFileName = "VRTCFG.dat";

// Where the file lives: the user's configuration folder
// ($XDG_CONFIG_HOME/voiceparlex, else ~/.config/voiceparlex).
std::filesystem::path DefaultSavedFolderFile();

// Writes the file (creating its folder). A folder text that the layout cannot
// carry back (128 characters or more) is saved as its nearest enclosing
// folder that fits. Nothing is reported when the file cannot be written.
void SaveLocalFolder(const std::filesystem::path& file, const std::string& folderText);

// The saved folder text; "[My Computer]" when that folder no longer exists;
// nothing when the file is missing or damaged.
std::optional<std::string> LoadLocalFolder(const std::filesystem::path& file);

}  // namespace vp::ui

// What the main window hands on to the transfer flows and the player: cut,
// copy, paste and save, erase, format and properties, and playing a
// recording. The window decides when a command applies (menu states,
// selections, the messages of the panes); these carry it out.
#pragma once

#include <filesystem>
#include <string>

#include "cut_copy_state.h"
#include "platform/prompter.h"

namespace vp::ui {

enum class EraseCommand {
    Selection,  // the Delete key and the context menus' "Erase"
    File,       // Erase > "Erase File"
    Folder,     // Erase > "Erase Folder"
    All,        // Erase > "Erase All"
};

class FileManagerFlows {
  public:
    virtual ~FileManagerFlows() = default;

    virtual void cut(PaneSide pane) = 0;
    virtual void copy(PaneSide pane) = 0;
    virtual void paste(PaneSide pane) = 0;
    // The recorder context menu's "&Save": copy the recorder selection to the local folder.
    virtual void saveToLocal() = 0;
    virtual void erase(PaneSide pane, EraseCommand command) = 0;
    virtual void format() = 0;
    virtual void properties(PaneSide pane) = 0;

    // Play recording `number` of voice folder `folder` (1..4) from the recorder.
    virtual void playRecorderRecording(int folder, int number) = 0;
    // Play a local recording file whose header has been checked.
    virtual void playLocalRecording(const std::filesystem::path& file) = 0;
};

// The flows of this version: each command tells the user that it is not
// available yet, and changes nothing.
class UnavailableFlows : public FileManagerFlows {
  public:
    explicit UnavailableFlows(Prompter& prompter) : prompter_(prompter) {}

    void cut(PaneSide) override { tellUnavailable(); }
    void copy(PaneSide) override { tellUnavailable(); }
    void paste(PaneSide) override { tellUnavailable(); }
    void saveToLocal() override { tellUnavailable(); }
    void erase(PaneSide, EraseCommand) override { tellUnavailable(); }
    void format() override { tellUnavailable(); }
    void properties(PaneSide) override { tellUnavailable(); }
    void playRecorderRecording(int, int) override { tellCannotPlay(); }
    void playLocalRecording(const std::filesystem::path&) override { tellCannotPlay(); }

    static constexpr const char* kUnavailableText = "This command is not available yet.";
    static constexpr const char* kCannotPlayText =
        "Recordings cannot be played in this version yet.";

  private:
    void tellUnavailable();
    void tellCannotPlay();

    Prompter& prompter_;
};

}  // namespace vp::ui

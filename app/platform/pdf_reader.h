// The desktop's reader for PDF documents: the command registered for opening
// them, and starting a program without waiting for it. The help flow reads
// the program path from the quoted start of the command, as it always did
// with the registered open command of PDF documents.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vp {

class PdfReader {
  public:
    virtual ~PdfReader() = default;

    // The open command for PDF documents, its program path in double quotes
    // ("\"/usr/bin/evince\" %U"); nothing when no reader is registered.
    virtual std::optional<std::string> registeredCommand() = 0;

    // Starts `program` with `arguments` and returns at once; a program that
    // does not start is not reported.
    virtual void start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// Where the freedesktop.org look-up searches; taken from XDG_CONFIG_HOME,
// XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS and PATH with their defaults.
struct DesktopSearchPaths {
    std::vector<std::filesystem::path> configDirs;  // most important first
    std::vector<std::filesystem::path> dataDirs;    // most important first
    std::vector<std::filesystem::path> programDirs;

    static DesktopSearchPaths FromEnvironment();
};

// The desktop entry (for example "org.gnome.Evince.desktop") that opens
// `mimeType`: the first default in the mimeapps.list files, else the first
// application that declares the type in an applications/mimeinfo.cache.
std::optional<std::string> DefaultApplicationFor(const std::string& mimeType,
                                                 const DesktopSearchPaths& paths);

// The Exec line of that desktop entry as a command whose program is an
// absolute path in double quotes; nothing when the entry or its program
// cannot be found.
std::optional<std::string> QuotedExecCommand(const std::string& desktopId,
                                             const DesktopSearchPaths& paths);

// The real reader: the desktop's default application for application/pdf.
class DesktopPdfReader : public PdfReader {
  public:
    explicit DesktopPdfReader(DesktopSearchPaths paths = DesktopSearchPaths::FromEnvironment())
        : paths_(std::move(paths)) {}

    std::optional<std::string> registeredCommand() override;
    // Detached: the program runs in a session of its own and is not waited for.
    void start(const std::string& program, const std::vector<std::string>& arguments) override;

  private:
    DesktopSearchPaths paths_;
};

// A reader with a fixed answer that records what it was asked to start.
class FixedPdfReader : public PdfReader {
  public:
    struct Started {
        std::string program;
        std::vector<std::string> arguments;
    };

    explicit FixedPdfReader(std::optional<std::string> command) : command_(std::move(command)) {}
    std::optional<std::string> registeredCommand() override { return command_; }
    void start(const std::string& program, const std::vector<std::string>& arguments) override {
        started_.push_back({program, arguments});
    }
    const std::vector<Started>& started() const { return started_; }

  private:
    std::optional<std::string> command_;
    std::vector<Started> started_;
};

}  // namespace vp

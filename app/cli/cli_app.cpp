/*
 * Runs one invocation of the command-line program. The arguments are parsed, help or a usage error
 * is answered at once, and the message language is set. Then the command is dispatched. decode,
 * encode and play run without a recorder. Every other command goes through RunOnRecorder, which
 * chooses and opens the device, reads its directory into a RecorderSession and hands a CliContext
 * to the command. RecorderConnection ties the Dar* connection to that one run, so the device is
 * closed on every return path.
 */
#include "cli_app.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "cli_commands.h"
#include "command_line.h"
#include "dar_transport.h"
#include "device_choice.h"
#include "platform/system_language.h"
#include "platform/texts.h"
#include "terminal_prompter.h"

namespace vp::cli {
namespace {

// Model name given to both DarOpenDevice attempts.
constexpr const char* kModel = "Vortane ";
// Wait before the single second attempt to open a real recorder; the emulator is not retried.
constexpr auto kRetryDelay = std::chrono::milliseconds(1000);

// Directory messages ("RUD error." with the reply's first bytes) go to the prompter.
class DirectoryMessages : public device::DirectoryListener {
  public:
    explicit DirectoryMessages(Prompter& prompter) : prompter_(prompter) {}
    // The error text is shown with an empty title; free-space updates are ignored.
    void showDirectoryError(const std::string& text) override { prompter_.tell("", text); }
    void setFreeSpaceText(const std::string& /*text*/) override {}

  private:
    Prompter& prompter_;
};

// The recorder behind the Dar* entry points for one run of a command.
class RecorderConnection {
  public:
    // Runs whenever RunOnRecorder returns, also after a failed open. The host is unset in the
    // destructor body, which runs before choice_, the DeviceChoice that supplied it, is destroyed.
    ~RecorderConnection() {
        device::DarCloseDevice();
        device::DarUseHost(nullptr);
    }

    // Finds the recorder and reads its directory; the exit status on failure.
    std::optional<int> open(const std::string& option, Prompter& prompter, std::ostream& err,
                            device::RecorderSession& session) {
        std::string error;
        // On failure ChooseDevice fills `error`, which is printed after the program prefix.
        choice_ = device::ChooseDevice(option, error);
        if (!choice_) {
            err << "voiceparlex-cli: " << error << "\n";
            return kExitFailed;
        }
        device::DarUseHost(choice_->host);
        bool found = device::DarOpenDevice(kModel);
        if (!found && !choice_->emulator) {
            std::this_thread::sleep_for(
                kRetryDelay);  // a recorder just plugged in may need a moment
            found = device::DarOpenDevice(kModel);
        }
        if (!found) {
            prompter.ask(Text(TEXT_INIT_FAILED), Text(TEXT_CANNOT_DETECT), PromptButtons::Ok,
                         PromptIcon::Stop);
            return kExitFailed;
        }
        session.connected = true;
        // A failed directory read returns 1, and the destructor still closes the device.
        if (!session.readDirectory()) {
            return kExitFailed;  // "RUD error." was shown
        }
        return std::nullopt;
    }

  private:
    std::unique_ptr<device::DeviceChoice> choice_;
};

int RunOnRecorder(const CommandLine& line, const CliIo& io, Prompter& prompter) {
    DirectoryMessages messages(prompter);
    device::RecorderSession session(&messages);
    // Declared after session and messages, so it is destroyed first and the device is closed while
    // the session still exists.
    RecorderConnection connection;
    if (const std::optional<int> failure =
            connection.open(line.device, prompter, io.err, session)) {
        return *failure;
    }
    CliContext context{io, line, prompter, session};
    const std::string& c = line.command;
    if (c == "info")
        return RunInfo(context);
    if (c == "ls")
        return RunList(context);
    if (c == "get")
        return RunGet(context);
    if (c == "put")
        return RunPut(context);
    if (c == "rm")
        return RunRemove(context);
    // ParseCommandLine rejects unknown commands and RunCli handles decode, encode and play
    // earlier, so the only command left here is format.
    return RunFormat(context);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliIo& io) {
    std::string error;
    const std::optional<CommandLine> line = ParseCommandLine(args, error);
    if (!line) {
        io.err << "voiceparlex-cli: " << error << "\nTry 'voiceparlex-cli --help'.\n";
        return kExitUsage;
    }
    if (line->help) {
        io.out << HelpText(line->command);
        return kExitDone;
    }
    // Set before the prompter is made and before any command calls Text; --lang wins over the
    // environment.
    SetSystemLanguage(line->language.value_or(LanguageFromEnvironment()));
    TerminalPrompter prompter(io.in, io.err, line->answers, io.inputIsTerminal);
    // These three work on local files only, so no recorder is looked for.
    if (line->command == "decode") {
        return RunDecode(io, *line, prompter);
    }
    if (line->command == "encode") {
        return RunEncode(io, *line, prompter);
    }
    if (line->command == "play") {
        return RunPlay(io, *line, prompter);
    }
    return RunOnRecorder(*line, io, prompter);
}

}  // namespace vp::cli

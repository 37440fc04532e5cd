/*
 * Turns the argument vector into a checked CommandLine and builds the help texts. ParseCommandLine
 * walks the arguments once. It stores options, both global ones and value options given as `--x v`
 * or `--x=v`. The first plain word becomes the command and later words its arguments. Next, the
 * help command is folded into the help flag and the command name is looked up in kCommands. Unless
 * help was asked, CheckCommand then verifies that each set value option belongs to the command and
 * that the arguments fit it. HelpText draws on the same kCommands table.
 */
#include "command_line.h"

#include <array>
#include <map>

#include "cli_commands.h"
#include "platform/system_language.h"
#include "recorder_items.h"

namespace vp::cli {
namespace {

// One row of the help: the name as typed, the usage shown after the options, the one-line summary
// of the overview and the full text of COMMAND --help.
struct CommandInfo {
    const char* name;
    const char* synopsis;
    const char* summary;
    const char* help;
};

// Also the list of valid command names: FindCommand searches it, so a command missing here is
// rejected as unknown even if RunCli could dispatch it.
constexpr std::array<CommandInfo, 9> kCommands{{
    {"info", "info", "recorder found or not, free space, files per folder",
     "Tells whether the recorder is found, its free space and the number of files in each "
     "folder.\n"},
    {"ls", "ls [A|B|C|D|Other]", "the folders, or the files of one folder",
     "Without a folder: the recorder's folders with their file counts.\n"
     "With a folder: its files. For a recording: name, type, stored length in bytes,\n"
     "recording time (min:sec) and \"locked\"; for an Other file: its size in bytes and name.\n"},
    {"get", "get ITEM... [-C DIR]", "copy from the recorder into DIR",
     "Copies from the recorder into DIR (default: the current folder), one line per file.\n"
     "ITEM is a recording (A005, or A005.SP as ls shows it), a folder (A, B, C, D or Other:\n"
     "its files go into DIR/\"Folder A\" .. DIR/Other, made when missing), Other/NAME, or all.\n"
     "Recordings are saved with their 8-byte header as A005.SP, A005.LP, A005.HQ (A005.dat\n"
     "for music and unknown modes); Other files keep their name, made safe for the disk.\n"
     "An existing file is replaced only after a Yes. A copy that does not finish (Ctrl+C,\n"
     "the recorder failing or pulled out) never takes the file's name: what arrived is\n"
     "kept as NAME.partial.\n"},
    {"put", "put FILE... --to FOLDER", "copy files to the recorder",
     "Copies files to the recorder. FOLDER is A, B, C or D for recordings (files with a\n"
     "valid recording header of a speech mode), or Other for any file. Each file is\n"
     "checked against the recorder's limits first (size, free space, 255 files in all,\n"
     "100 in a folder); the first refusal stops the command. An Other file of the same\n"
     "name is replaced only after a Yes. Local files are only read.\n"},
    {"rm", "rm ITEM...", "erase on the recorder (locked recordings are refused)",
     "Erases on the recorder. ITEM is a recording (A005), Other/NAME, a folder (A, B, C,\n"
     "D or Other: everything in it) or all. Locked recordings are not erased one by one;\n"
     "erasing a folder that holds locked recordings asks once more.\n"},
    {"format", "format --flash-dir DIR", "format the recorder with the flash images in DIR",
     "Formats the recorder: after a Yes and the recorder's identity test, the flash writer\n"
     "sends DIR/FlashWriter.bin and the images listed in DIR/voiceparlex.ini (first line\n"
     "\"[RUD]\", then lines of an image file name and a hexadecimal target address), then\n"
     "ends flash writing, which empties the recorder. Every file is checked before\n"
     "anything is written.\n"},
    {"decode", "decode FILE -o OUT.wav", "a recording file to a 16-bit mono WAV file",
     "Decodes a recording file (any of the five modes) to a 16-bit mono WAV file at the\n"
     "mode's rate: 8,000 samples a second for Speech LP and Music LP, 16,000 for Speech SP,\n"
     "Speech HQ and Music SP. Needs no recorder.\n"},
    {"play", "play FILE [--volume 0-100]", "play a speech recording file through the sound output",
     "Plays a recording file of a speech mode (Speech LP, SP or HQ) through the system's\n"
     "sound output, with a line showing the time played and how far it got. --volume sets\n"
     "the loudness from 0 to 100 (the default, full). Ctrl+C stops it. Needs no recorder.\n"},
    {"encode", "encode FILE.wav --mode lp|sp|hq -o OUT", "a WAV file to a speech recording file",
     "Codes a WAV file (PCM 8, 16, 24 or 32-bit, or float; any rate; stereo is mixed down)\n"
     "as a Speech LP, Speech SP or Speech HQ recording file with its 8-byte header, ready\n"
     "for put to a voice folder. When OUT is a folder the file is named A001.SP, A002.SP,\n"
     "... (the first free name, with the mode's extension). An existing file is replaced\n"
     "only after a Yes. Needs no recorder.\n"},
}};

constexpr const char* kOverview =
    "Usage: voiceparlex-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "The scriptable front end of VoiceParlex for the RUD voice recorder.\n"
    "\n"
    "Commands:\n";

constexpr const char* kOptions =
    "\n"
    "Options:\n"
    "  --device sim:DIR       the simulated recorder kept in DIR (make one with: rud-sim init "
    "DIR)\n"
    "  --device sg:/dev/sgN   the recorder at that SCSI generic node\n"
    "                         (without --device every SCSI disk is asked whether it is the "
    "recorder)\n"
    "  --lang en|ja           the language of the messages (default: from LC_ALL, LC_MESSAGES, "
    "LANG)\n"
    "  --yes                  answer Yes to every question\n"
    "  --no                   answer No to every question\n"
    "  -h, --help             this help; COMMAND --help or help COMMAND for one command\n"
    "\n"
    "Questions are asked on the terminal. Without a terminal, and without --yes or --no,\n"
    "every question is answered No, which changes nothing.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (the reason is on standard error), 2 usage error.\n";

// Linear search by exact, case-sensitive name; nullptr for an unknown or empty name.
const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& command : kCommands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// The options that take a value, with the command each belongs to ("" for all).
const std::map<std::string, std::string>& ValueOptions() {
    // Owners are space-separated command names, matched whole by CheckCommand; an empty owner
    // marks a global option. Being a key here is what makes ParseCommandLine take a value for an
    // option, so a new value option needs an entry here and a branch in SetOption or Slot.
    static const std::map<std::string, std::string> options{{"--device", ""},
                                                            {"--lang", ""},
                                                            {"-C", "get"},
                                                            {"--to", "put"},
                                                            {"--flash-dir", "format"},
                                                            {"-o", "decode encode"},
                                                            {"--mode", "encode"},
                                                            {"--volume", "play"}};
    return options;
}

// The field of a command's own option (Line is CommandLine, const or not).
template <typename Line>
auto Slot(Line& line, const std::string& option) -> decltype(&line.directory) {
    // Returns a pointer to the optional field of a command's option, const when Line is const, so
    // SetOption writes through it and CheckCommand only reads. --device and --lang get nullptr,
    // which SetOption never dereferences because it handles them first.
    if (option == "-C")
        return &line.directory;
    if (option == "--to")
        return &line.to;
    if (option == "--flash-dir")
        return &line.flashDir;
    if (option == "-o")
        return &line.output;
    if (option == "--volume")
        return &line.volume;
    if (option == "--mode")
        return &line.mode;
    return nullptr;
}

bool SetOption(CommandLine& line, const std::string& option, const std::string& value,
               std::string& error) {
    // Only the two global options are checked here; command options are stored raw and checked in
    // CheckCommand. An option given twice keeps its last value.
    if (option == "--device") {
        if (!value.starts_with("sim:") && !value.starts_with("sg:")) {
            error = "unknown device \"" + value + "\" (use sim:DIR or sg:/dev/sgN)";
            return false;
        }
        line.device = value;
    } else if (option == "--lang") {
        // An unknown name leaves the optional empty, which becomes the usage error below.
        line.language = LanguageFromOption(value);
        if (!line.language) {
            error = "unknown language \"" + value + "\" (use en or ja)";
            return false;
        }
    } else {
        *Slot(line, option) = value;
    }
    return true;
}

// The arguments and options each command takes.
bool CheckCommand(const CommandLine& line, std::string& error) {
    const std::string& c = line.command;
    for (const auto& [option, owner] : ValueOptions()) {
        const std::optional<std::string>* slot = Slot(line, option);
        // An option's owners are the commands named in its entry.
        const bool owned =
            !c.empty() && (" " + owner + " ").find(" " + c + " ") != std::string::npos;
        if (slot != nullptr && slot->has_value() && !owned) {
            error = option + " does not go with " + (c.empty() ? std::string("no command") : c);
            return false;
        }
    }
    // Only the first failing rule in this chain sets `error`; the item check after it can still
    // overwrite it.
    const std::size_t n = line.args.size();
    if ((c == "info" || c == "format") && n != 0) {
        error = c + " takes no arguments";
    } else if (c == "ls" && (n > 1 || (n == 1 && !ParseFolderName(line.args[0])))) {
        error = "ls takes one folder: A, B, C, D or Other";
    } else if ((c == "get" || c == "rm") && n == 0) {
        error = c + " needs at least one item";
    } else if (c == "put" && n == 0) {
        error = "put needs at least one file";
    } else if (c == "put" && (!line.to || !ParseFolderName(*line.to))) {
        error = "put needs --to A, B, C, D or Other";
    } else if (c == "format" && !line.flashDir) {
        error = "format needs --flash-dir DIR";
    } else if (c == "decode" && (n != 1 || !line.output)) {
        error = "decode needs one FILE and -o OUT.wav";
    } else if (c == "play" && n != 1) {
        error = "play needs one FILE";
    } else if (c == "play" && line.volume && !ParsePlayVolume(*line.volume)) {
        error = "--volume takes a whole number from 0 to 100";
    } else if (c == "encode" && (n != 1 || !line.output)) {
        error = "encode needs one FILE.wav and -o OUT";
    } else if (c == "encode" && (!line.mode || !EncodeModeOption(*line.mode))) {
        error = "encode needs --mode lp, sp or hq";
    }
    // Items are checked for form only, with the second argument true; PlanCopies later passes the
    // recorder's otherPresent instead. When several items are bad, the last one is reported.
    if (c == "get" || c == "rm") {
        for (const std::string& item : line.args) {
            if (ParseRecorderItem(item, true).empty()) {
                error = "\"" + item +
                        "\" names nothing on the recorder (A005, A, Other, Other/NAME or all)";
            }
        }
    }
    // Success means no rule wrote an error.
    return error.empty();
}

}  // namespace

// At most three digits and no sign, so stoi cannot overflow or throw: "100" gives 100, "007" gives
// 7, "101" and "-5" give nothing.
std::optional<int> ParsePlayVolume(const std::string& text) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int volume = std::stoi(text);
    return volume <= 100 ? std::optional<int>(volume) : std::nullopt;
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and everything after "--" count as words, not options.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        // The first word is the command; each later word is appended as an argument.
        if (!isOption) {
            (line.command.empty() ? line.command : line.args.emplace_back()) = arg;
            continue;
        }
        // For --to=B the name is --to and the value B; without '=' the name is the whole argument
        // and the value is the next argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (arg == "--yes" || arg == "--no") {
            const AnswerPolicy policy =
                arg == "--yes" ? AnswerPolicy::AlwaysYes : AnswerPolicy::AlwaysNo;
            // Repeating the same answer option is allowed; --yes together with --no is not.
            if (line.answers != AnswerPolicy::Ask && line.answers != policy) {
                error = "--yes and --no exclude each other";
                return std::nullopt;
            }
            line.answers = policy;
        } else if (ValueOptions().contains(name)) {
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = name + " needs a value";
                return std::nullopt;
            }
            if (!SetOption(line, name, value, error)) {
                return std::nullopt;
            }
        } else {
            // Flag forms such as --yes=1 also end here, since only value options accept '='.
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // `help get` becomes `get --help`; a bare `help` leaves the command empty for the overview;
    // any further words are dropped.
    if (line.command == "help") {
        line.help = true;
        line.command = line.args.empty() ? "" : line.args[0];
        line.args.clear();
    }
    // Checked even with --help, so `help foo` is a usage error rather than the overview.
    if (!line.command.empty() && FindCommand(line.command) == nullptr) {
        error = "unknown command \"" + line.command + "\"";
        return std::nullopt;
    }
    // With help, arguments and options are not checked: `put --help` succeeds without files or
    // --to.
    if (line.help) {
        return line;
    }
    if (line.command.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    if (!CheckCommand(line, error)) {
        return std::nullopt;
    }
    return line;
}

// A name not in kCommands, including "", gives the whole overview.
std::string HelpText(const std::string& command) {
    if (const CommandInfo* info = FindCommand(command)) {
        return std::string("Usage: voiceparlex-cli [OPTIONS] ") + info->synopsis + "\n\n" +
               info->help + kOptions;
    }
    std::string text = kOverview;
    for (const CommandInfo& info : kCommands) {
        std::string synopsis = info.synopsis;
        // Pads each synopsis to 25 columns so summaries line up: "ls [A|B|C|D|Other]" (18
        // characters) gets 7 spaces; a longer synopsis is left as is.
        synopsis.resize(std::max<std::size_t>(synopsis.size(), 25), ' ');
        text += "  " + synopsis + info.summary + "\n";
    }
    // Written out in the same 25-column layout, as help is not a row of kCommands.
    text += "  help [COMMAND]           this text, or the help of one command\n";
    text +=
        "\nITEM: A005 (a recording; A005.SP as ls shows it works too), A .. D or Other (a whole\n"
        "folder), Other/NAME (a file in the area Other), or all (every folder).\n";
    // Both help forms end with the options text.
    return text + kOptions;
}

}  // namespace vp::cli

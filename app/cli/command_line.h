// The command line taken apart: global options, the command, its options and
// its arguments, checked before anything touches the recorder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "terminal_prompter.h"

namespace vp::cli {

struct CommandLine {
    std::string device;           // --device
    std::optional<int> language;  // --lang, as a language identifier
    AnswerPolicy answers = AnswerPolicy::Ask;
    bool help = false;  // --help, -h or the help command
    std::string
        command;  // info, ls, get, put, rm, format, decode, play, encode ("" with --help alone)
    std::vector<std::string> args;         // the command's arguments
    std::optional<std::string> directory;  // get -C DIR
    std::optional<std::string> to;         // put --to FOLDER
    std::optional<std::string> flashDir;   // format --flash-dir DIR
    std::optional<std::string> output;     // decode -o OUT.wav, encode -o OUT
    std::optional<std::string> mode;       // encode --mode lp|sp|hq
    std::optional<std::string> volume;     // play --volume 0-100
};

// Parses `args`; nothing on a usage error, described in `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

// play --volume: a whole number 0..100.
std::optional<int> ParsePlayVolume(const std::string& text);

// The help of the whole program, or of `command` when it names one.
std::string HelpText(const std::string& command);

}  // namespace vp::cli

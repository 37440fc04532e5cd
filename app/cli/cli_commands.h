// The commands of voiceparlex-cli, each on a connected recorder (decode,
// encode and play need none). Each returns the exit status.
#pragma once

#include "cli_app.h"
#include "command_line.h"
#include "platform/prompter.h"
#include "recorder_session.h"

namespace vp::cli {

struct CliContext {
    const CliIo& io;
    const CommandLine& line;
    Prompter& prompter;
    device::RecorderSession& session;
};

int RunInfo(CliContext& context);
int RunList(CliContext& context);
int RunGet(CliContext& context);
int RunPut(CliContext& context);
int RunRemove(CliContext& context);
int RunFormat(CliContext& context);
int RunDecode(const CliIo& io, const CommandLine& line, Prompter& prompter);
int RunPlay(const CliIo& io, const CommandLine& line, Prompter& prompter);
int RunEncode(const CliIo& io, const CommandLine& line, Prompter& prompter);

// The file mode of encode's --mode value: lp 1, sp 2, hq 5 (either case).
std::optional<int> EncodeModeOption(const std::string& value);

}  // namespace vp::cli

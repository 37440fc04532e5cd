// voiceparlex-cli: the scriptable front end on the application's own code.
//
//   voiceparlex-cli [--device sim:DIR | --device sg:/dev/sgN] [--lang en|ja] [--yes | --no] COMMAND
//
// RunCli is the whole program behind main(), with its streams passed in so
// that tests run it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vp::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // refused or failed; the reason is on standard error
inline constexpr int kExitUsage = 2;

struct CliIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inputIsTerminal = false;  // questions can be asked
    bool errorIsTerminal = false;  // progress lines can be redrawn
};

// `args` are the arguments after the program name.
int RunCli(const std::vector<std::string>& args, const CliIo& io);

}  // namespace vp::cli

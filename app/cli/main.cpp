// voiceparlex-cli: see cli_app.h and docs/cli.md.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli_app.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Standard input and standard error are each checked for a terminal: one decides prompting,
    // the other progress lines.
    const vp::cli::CliIo io{std::cin, std::cout, std::cerr, ::isatty(0) == 1, ::isatty(2) == 1};
    return vp::cli::RunCli(args, io);
}

// play: a recording file through the sound output, without a recorder. The
// player's own behaviour runs without its window; a line on standard error
// shows the time played and how far it got.
#include <ostream>
#include <string>

#include "cli_commands.h"
#include "cli_progress.h"
#if VP_HAVE_SOUND_OUTPUT
#include "playback/qt/terminal_player.h"
#endif

namespace vp::cli {

#if VP_HAVE_SOUND_OUTPUT

int RunPlay(const CliIo& io, const CommandLine& line, Prompter& prompter) {
    const std::filesystem::path file = line.args[0];
    playback::TerminalPlayOptions options;
    options.volumePercent = line.volume ? ParsePlayVolume(*line.volume).value_or(100) : 100;
    options.interrupted = Interrupted;
    bool lineOpen = false;
    std::string played = "00:00:00";
    options.progress = [&](const playback::TerminalProgress& progress) {
        played = progress.time;
        if (io.errorIsTerminal) {
            io.err << "\r" << file.filename().string() << "  " << progress.time << "  "
                   << progress.percent << "%" << std::flush;
            lineOpen = true;
        }
    };
    InterruptCancels interrupt;
    const playback::TerminalPlayResult result = PlayInTerminal(file, prompter, options);
    if (lineOpen) {
        io.err << "\r\x1b[K" << std::flush;
    }
    switch (result) {
        case playback::TerminalPlayResult::Completed:
            io.out << file.string() << "  " << played << " played\n";
            return kExitDone;
        case playback::TerminalPlayResult::Stopped:
            io.err << "voiceparlex-cli: stopped\n";
            return kExitFailed;
        case playback::TerminalPlayResult::NotPlayed:
            break;  // the reason went to the prompter
    }
    return kExitFailed;
}

#else

int RunPlay(const CliIo& io, const CommandLine& /*line*/, Prompter& /*prompter*/) {
    io.err << "voiceparlex-cli: this build has no sound output (it was built without Qt)\n";
    return kExitFailed;
}

#endif

}  // namespace vp::cli

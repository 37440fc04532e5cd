// encode: a WAV file to a "Speech LP", "Speech SP" or "Speech HQ" recording
// file, ready for put to a voice folder. Needs no recorder.
#include <ostream>

#include "cli_commands.h"
#include "cli_progress.h"
#include "platform/texts.h"
#include "recording_format.h"
#include "transfer/audio_import.h"

namespace vp::cli {

// Only all-lowercase or all-uppercase spellings match, so "Sp" is refused as a usage error by
// CheckCommand.
std::optional<int> EncodeModeOption(const std::string& value) {
    if (value == "lp" || value == "LP") {
        return transfer::kFileSpeechLp;
    }
    if (value == "sp" || value == "SP") {
        return transfer::kFileSpeechSp;
    }
    if (value == "hq" || value == "HQ") {
        return transfer::kFileSpeechHq;
    }
    return std::nullopt;
}

int RunEncode(const CliIo& io, const CommandLine& line, Prompter& prompter) {
    const std::filesystem::path input = line.args[0];
    const int fileMode = EncodeModeOption(*line.mode).value_or(transfer::kFileSpeechSp);
    std::filesystem::path output = *line.output;

    // Into a folder: the first free name of the mode there (A001.SP, ...).
    std::error_code error;
    // With an error code these checks do not throw; a path that cannot be examined counts as
    // neither a folder nor an existing file and is written as new.
    if (std::filesystem::is_directory(output, error)) {
        const std::optional<std::filesystem::path> named =
            transfer::NextRecordingPath(output, fileMode);
        if (!named) {
            io.err << "voiceparlex-cli: no free recording name (A001..A999) in " << output.string()
                   << "\n";
            return kExitFailed;
        }
        output = *named;
    } else if (std::filesystem::exists(output, error)) {
        const std::string name = output.filename().string();
        const std::string text =
            Text(TEXT_FOLDER_CONTAINS_FILE) + "\"" + name + "\"" + Text(TEXT_REPLACE_FILE_QUESTION);
        if (prompter.ask(Text(TEXT_CONFIRM), text, PromptButtons::YesNo, PromptIcon::Question) !=
            PromptAnswer::Yes) {
            return kExitFailed;
        }
    }

    CliProgress progress(io.err, io.errorIsTerminal);
    const InterruptCancels interrupts;
    // A range of 100 makes the position a percent: share 0.374 gives position 37, shown as 37%.
    progress.setRange(100);
    progress.setFileLine(output.filename().string());
    const transfer::ImportError result =
        transfer::ImportWavFile(input, fileMode, output, [&](double share) {
            progress.setPosition(static_cast<int>(share * 100.0));
            return !progress.cancelled();
        });
    // Closes the progress line so the error or result line starts on its own.
    progress.endLine();
    if (result != transfer::ImportError::kNone) {
        io.err << "voiceparlex-cli: " << input.string() << ": " << transfer::ImportErrorText(result)
               << "\n";
        return kExitFailed;
    }
    // The type and length the Properties box shows for the new file.
    const std::optional<transfer::RecordingProperties> written =
        transfer::LocalRecordingProperties(output);
    // The printed length is read back from the written file; if it cannot be read, the text for
    // zero is printed.
    io.out << output.string() << "  " << transfer::FileModeName(fileMode) << ", "
           << (written ? written->voiceLength : transfer::MinutesSecondsText(0)) << "\n";
    return kExitDone;
}

}  // namespace vp::cli

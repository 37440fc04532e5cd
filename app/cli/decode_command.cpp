// decode: a recording file to a WAV file, without a recorder.
#include <ostream>

#include "cli_commands.h"
#include "platform/texts.h"
#include "recording_decoder.h"
#include "recording_format.h"
#include "wav_writer.h"

namespace vp::cli {

int RunDecode(const CliIo& io, const CommandLine& line, Prompter& prompter) {
    const std::filesystem::path input = line.args[0];
    const std::filesystem::path output = *line.output;
    transfer::WavWriter wav;
    bool opened = false;
    // The format callback opens the WAV at the recording's sample rate. The sample callback
    // returns false when the WAV is not open or a write fails.
    const DecodeResult result = DecodeRecording(
        input, [&](std::span<const std::int16_t> samples) { return opened && wav.write(samples); },
        [&](const DecodeFormat& format) { opened = wav.open(output, format.sampleRate); });

    const std::string mode = transfer::FileModeName(result.fileMode);
    switch (result.status) {
        case DecodeStatus::Ok:
        // A sink failure is not reported here; it falls through to the write error below.
        case DecodeStatus::SinkFailed:
            break;
        case DecodeStatus::CannotOpen:
            prompter.tell("", "Invalid compressed file");
            return kExitFailed;
        case DecodeStatus::InvalidFormat:
            prompter.tell("", Text(TEXT_INVALID_FILE_FORMAT));
            return kExitFailed;
        case DecodeStatus::DecoderFailed:
            io.err << "voiceparlex-cli: the " << mode << " decoder could not be started\n";
            return kExitFailed;
    }
    // Even Ok needs an opened WAV and a successful finish; any miss is reported as a write failure
    // with status 1.
    if (result.status != DecodeStatus::Ok || !opened || !wav.finish()) {
        io.err << "voiceparlex-cli: can not write " << output.string() << "\n";
        return kExitFailed;
    }
    io.out << output.string() << "  " << mode << ", " << result.samples << " samples at "
           << result.sampleRate << " samples a second\n";
    return kExitDone;
}

}  // namespace vp::cli

// Spoken sentences from espeak-ng (the Debian package), run as a program, for
// the emulator's demonstration recordings and the speech encoder's tests. No
// audio is kept in the repository: it is spoken when first needed.
#pragma once

#include <filesystem>
#include <string>

namespace vp::sim {

// The espeak-ng program found on PATH; empty when it is not installed.
std::filesystem::path FindEspeak();

// Speaks `text` with espeak-ng's voice `voice` (such as "en-us") into the WAV
// file `wav` (16-bit mono, espeak-ng's own rate). The text is passed as one
// argument, never through a shell. False when espeak-ng is missing, fails,
// or leaves no file.
bool SpeakToWav(const std::string& text, const std::string& voice,
                const std::filesystem::path& wav);

}  // namespace vp::sim

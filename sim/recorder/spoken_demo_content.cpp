/*
 * Turns the fixed list of demonstration sentences into coded recordings. Each sentence is spoken
 * into its own WAV file in a temporary folder, and that file is coded in the recording's speech
 * mode. Only when every recording has been made are they all inserted into the recorder state. The
 * scratch folder and its files are removed when AddSpokenDemoRecordings returns, whether it
 * succeeds or fails.
 */
#include "spoken_demo_content.h"

#include <stdlib.h>

#include <array>
#include <filesystem>

#include "speech_synthesiser.h"
#include "transfer/audio_import.h"

namespace vp::sim {

namespace {

// A folder of its own under the system's temporary folder for the spoken
// WAV files, removed again with everything in it.
class ScratchFolder {
  public:
    // mkdtemp creates the folder and replaces the trailing XXXXXX of the pattern in place; when it
    // fails path_ stays empty, and the caller checks for that before using it.
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "voiceparlex-speech-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // Copying is removed so that only one object ever deletes the folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

speech::SpeechMode SpeechModeOf(int deviceMode) {
    switch (deviceMode) {
        case 1:
            return speech::SpeechMode::kLp;
        case 2:
            return speech::SpeechMode::kSp;
        default:
            // Any other value, 3 included, is coded as Speech HQ.
            return speech::SpeechMode::kHq;
    }
}

}  // namespace

const std::vector<SpokenRecording>& SpokenDemoRecordings() {
    static const std::vector<SpokenRecording> recordings = {
        {1, 2, false, "en-us", "Welcome to VoiceParlex. This recording is in Speech SP."},
        {1, 3, false, "en-gb", "This is Speech HQ, the clearest of the speech modes."},
        {1, 1, true, "en-us", "Speech LP records the longest. This one is locked."},
        {2, 2, false, "en-us+f3", "Reminder: call the garage on Monday morning."},
        {2, 1, false, "en-gb", "Shopping list: bread, milk, eggs and coffee."},
        {2, 3, false, "en-us+f3", "Meeting notes: the new version ships in two weeks."},
    };
    return recordings;
}

bool AddSpokenDemoRecordings(RecorderState& state, std::string& error) {
    if (FindEspeak().empty()) {
        error = "espeak-ng is not installed";
        return false;
    }
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        error = "no temporary folder for the spoken audio";
        return false;
    }
    // Recordings are collected here first, so a failure part way through returns before state has
    // been touched.
    std::vector<std::pair<int, StoredFile>> made;
    int number = 0;
    for (const SpokenRecording& recording : SpokenDemoRecordings()) {
        const std::filesystem::path wav =
            scratch.path() / ("sentence" + std::to_string(++number) + ".wav");
        if (!SpeakToWav(recording.text, recording.voice, wav)) {
            error = "espeak-ng could not speak the demonstration sentences";
            return false;
        }
        StoredFile file;
        file.mode = static_cast<std::uint8_t>(recording.deviceMode);
        file.locked = recording.locked;
        const transfer::ImportError coded =
            transfer::EncodeWavStream(wav, SpeechModeOf(recording.deviceMode), file.stream);
        if (coded != transfer::ImportError::kNone) {
            error = transfer::ImportErrorText(coded);
            return false;
        }
        made.emplace_back(recording.folder, std::move(file));
    }
    // In front of what the folders hold, in the order of the list.
    std::array<std::size_t, 4> inserted{};
    for (auto& [folder, file] : made) {
        auto& files = state.folder(folder);
        // inserted counts, per folder, how many spoken recordings have gone in so far. With folder
        // A listed three times, they land at positions 0, 1 and 2, ahead of A's earlier files,
        // while folder B's counter starts again at 0.
        const auto at =
            static_cast<std::ptrdiff_t>(inserted[static_cast<std::size_t>(folder - 1)]++);
        files.insert(files.begin() + at, std::move(file));
    }
    return true;
}

}  // namespace vp::sim

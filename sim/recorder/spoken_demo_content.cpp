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
            std::filesystem::remove_all(path_, ignored);
        }
    }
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
            return speech::SpeechMode::kHq;
    }
}

}  // namespace

const std::vector<SpokenRecording>& SpokenDemoRecordings() {
    static const std::vector<SpokenRecording> recordings = {
        {1, 2, false, "en-us",
         "Welcome to VoiceParlex. This recording was made in Speech SP."},
        {1, 3, false, "en-gb",
         "This is Speech HQ, the clearest of the three speech modes."},
        {1, 1, true, "en-us",
         "Speech LP fits the most recording time on the recorder. This one is locked, so it "
         "cannot be erased by mistake."},
        {2, 2, false, "en-gb",
         "Reminder. Call the garage on Monday morning about the brakes, and book the hotel "
         "for the conference in March."},
        {2, 1, false, "en-us",
         "Shopping list: bread, milk, six eggs, apples, coffee, and a birthday card for "
         "Anna."},
        {2, 3, false, "en-us",
         "Meeting notes, the twelfth of June. The team agreed to ship the new version in "
         "two weeks, after one more round of testing."},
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
    for (auto& [folder, file] : made) {
        state.folder(folder).push_back(std::move(file));
    }
    return true;
}

}  // namespace vp::sim

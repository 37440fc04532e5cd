// The emulator's spoken demonstration recordings: each speech mode in folders
// A and B, streams the decoders play as speech; nothing added without
// espeak-ng.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "encoder_test_support.h"
#include "speech_synthesiser.h"
#include "spoken_demo_content.h"

namespace vp::sim {
namespace {

using speech::SpeechMode;

// Device mode 1 maps to LP and 2 to SP; every other value, including 3, maps to HQ.
SpeechMode ModeOf(int deviceMode) {
    return deviceMode == 1 ? SpeechMode::kLp : deviceMode == 2 ? SpeechMode::kSp : SpeechMode::kHq;
}

TEST(SpokenDemoContent, AddsSpeechInEveryModeToFoldersAAndB) {
    if (FindEspeak().empty()) {
        GTEST_SKIP() << "espeak-ng is not installed";
    }
    // A mode-4 file already in folder A must end up last there, behind the added recordings.
    RecorderState state;
    StoredFile earlier;
    earlier.mode = 4;
    state.folder(1).push_back(earlier);  // what was there moves behind
    std::string error;
    ASSERT_TRUE(AddSpokenDemoRecordings(state, error)) << error;

    const auto& wanted = SpokenDemoRecordings();
    // The two folders together hold every wanted recording plus the one earlier file.
    ASSERT_EQ(state.folder(1).size() + state.folder(2).size(), wanted.size() + 1);
    EXPECT_EQ(state.folder(1).back().mode, 4);
    std::size_t index[2] = {0, 0};  // next entry per folder A, B
    bool modes_seen[4] = {};
    for (const SpokenRecording& recording : wanted) {
        // Each folder is walked in step with the recording list, so the added files must sit in
        // list order at the front of their folder.
        const StoredFile& file = state.folder(recording.folder)[index[recording.folder - 1]++];
        EXPECT_EQ(file.mode, recording.deviceMode);
        EXPECT_EQ(file.locked, recording.locked);
        modes_seen[recording.deviceMode] = true;

        const SpeechMode mode = ModeOf(recording.deviceMode);
        const auto format = speech::FormatOf(mode);
        ASSERT_EQ(file.stream.size() % static_cast<std::size_t>(format.frame_bytes), 0u);
        // All modes run 50 frames a second, so, for example, a 1200-byte LP stream is 100
        // twelve-byte frames, or 2 seconds.
        const double seconds = static_cast<double>(file.stream.size()) / format.frame_bytes / 50.0;
        EXPECT_GT(seconds, 1.0) << recording.text;
        EXPECT_LT(seconds, 12.0) << recording.text;

        // Spoken, not silent, and within the decoder's ranges.
        const speech::test::RangeReport report = speech::test::CheckRanges(mode, file.stream);
        // Lags below one are left out because the decoder handles them; the other four counters
        // must all be zero.
        EXPECT_EQ(report.lsf_out_of_table + report.lag_outside_code_range +
                      report.reads_in_margins + report.lpc_wrapped,
                  0);
        double energy = 0.0;
        for (int16_t sample : report.pcm) {
            energy += static_cast<double>(sample) * sample;
        }
        // An RMS above 300 over the decoded samples rules out a silent stream.
        EXPECT_GT(std::sqrt(energy / static_cast<double>(report.pcm.size())), 300.0)
            << recording.text;
    }
    // Index 0 is never set, so only device modes 1 to 3 are checked.
    EXPECT_TRUE(modes_seen[1] && modes_seen[2] && modes_seen[3]);
}

TEST(SpokenDemoContent, AddsNothingWithoutEspeak) {
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", "/nonexistent", 1);
    RecorderState state;
    std::string error;
    const bool added = AddSpokenDemoRecordings(state, error);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(added);
    EXPECT_FALSE(error.empty());
    // A failed add leaves the recorder empty.
    EXPECT_EQ(state.totalFiles(), 0);
    EXPECT_FALSE(SpeakToWav("hello", "en-us", "/nonexistent/never.wav"));
}

}  // namespace
}  // namespace vp::sim

// The WAV-file sound device, alone and under a whole playback.
#include <gtest/gtest.h>

#include "playback/wav_file_sink.h"
#include "playback_rig.h"

namespace vp::playback::testing {
namespace {

// Two writes of three and one samples give a 44-byte header followed by 4 × 2 = 8 data bytes; the
// done list is checked right after the writes, before close, so each buffer's notice comes back
// during its own write and in write order.
TEST(WavFileSinkTest, WritesACanonicalMonoPcmFile) {
    TempFolder folder;
    const auto path = folder.path() / "out.wav";
    WavFileSink sink(path);
    std::vector<int> done;
    ASSERT_TRUE(sink.open(8'000, [&](int index) { done.push_back(index); }));
    const std::int16_t first[] = {1, -2, 32767};
    const std::int16_t second[] = {-32768};
    ASSERT_TRUE(sink.write(0, first));
    ASSERT_TRUE(sink.write(1, second));
    EXPECT_EQ(done, (std::vector<int>{0, 1}));  // done as soon as written
    ASSERT_TRUE(sink.close());

    const auto bytes = ReadAll(path);
    // 44 header bytes plus four 16-bit samples.
    ASSERT_EQ(bytes.size(), 44u + 8);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size counts everything after its first 8 bytes: the other 36 header bytes plus the
    // 8 data bytes.
    EXPECT_EQ(Le(bytes, 4, 4), 36u + 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le(bytes, 16, 4), 16u);
    EXPECT_EQ(Le(bytes, 20, 2), 1u);       // PCM
    EXPECT_EQ(Le(bytes, 22, 2), 1u);       // mono
    EXPECT_EQ(Le(bytes, 24, 4), 8'000u);   // rate
    // 8,000 samples a second × 2 bytes per mono 16-bit sample; the next two fields are the 2-byte
    // block align and the 16 bits per sample.
    EXPECT_EQ(Le(bytes, 28, 4), 16'000u);  // bytes per second
    EXPECT_EQ(Le(bytes, 32, 2), 2u);
    EXPECT_EQ(Le(bytes, 34, 2), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(Le(bytes, 40, 4), 8u);
    EXPECT_EQ(WavSamples(bytes), (std::vector<std::int16_t>{1, -2, 32767, -32768}));
}

// The parent folders do not exist, so the open fails; a write after that is refused too, and
// healthy() stays false.
TEST(WavFileSinkTest, AFolderThatCannotBeWrittenFailsTheOpen) {
    TempFolder folder;
    WavFileSink sink(folder.path() / "no" / "such" / "folder.wav");
    EXPECT_FALSE(sink.open(8'000, {}));
    EXPECT_FALSE(sink.write(0, std::span<const std::int16_t>()));
    EXPECT_FALSE(sink.healthy());
}

// The controller is driven by hand: each round settles the worker and then moves the manual queue
// on by 1 ms. The 10,000-round cap ends a playback that never finishes, so the next assert fails
// instead of the test hanging.
TEST(WavFileSinkTest, APlaybackIntoAWavFileHoldsTheDecodedSound) {
    PlayerRig rig;
    const auto wav = rig.folder.path() / "lp.wav";
    WavFileSink sink(wav);
    const auto data = CodedBytes(1'000, 21);
    PlayerController player(rig.view, rig.prompter, rig.queue, sink,
                            rig.makeRecording("w.LP", RecordingBytes(1, data)));
    player.open();
    for (int ms = 0; ms < 10'000 && player.hasPlayback(); ++ms) {
        player.settleWorker();
        rig.queue.advance(1);
    }
    ASSERT_FALSE(player.hasPlayback());
    const auto bytes = ReadAll(wav);
    // The file takes the recording's 8,000 Hz rate, and its samples equal the reference decode of
    // the same data.
    EXPECT_EQ(Le(bytes, 24, 4), 8'000u);
    EXPECT_EQ(WavSamples(bytes), ReferenceSamples(1, data, 180));
}

}  // namespace
}  // namespace vp::playback::testing

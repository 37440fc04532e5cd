// Importing WAV files as recordings: the container and sample encodings, the
// damaged and hostile files, the resampling, and the recording files written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "transfer/audio_import.h"
#include "transfer/recording_format.h"
#include "transfer/resampler.h"
#include "transfer/wav_reader.h"

namespace vp::transfer {
namespace {

namespace fs = std::filesystem;

// ---- Writing WAV files --------------------------------------------------------

void Put16(std::vector<uint8_t>& out, unsigned value) {
    // Writes the low byte first, so values go out little-endian; anything above 16 bits is dropped
    // by the casts.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    // Low half, then high half: a little-endian 32-bit field, as RIFF stores it.
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    // Copies exactly four characters and no terminator, which is the width of every RIFF chunk
    // tag.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

// Describes one WAV file for WavBytes. The defaults give 8,000 Hz 16-bit mono PCM, so a test only
// sets the fields it varies.
struct WavLayout {
    uint16_t format_tag = 1;
    int channels = 1;
    uint32_t rate = 8000;
    int bits = 16;
    std::vector<uint8_t> data;
    bool extensible = false;
    uint32_t data_size_field = 0;  // 0: the real size
};

// Lays out RIFF/WAVE, a LIST chunk the reader must skip, a 16- or 40-byte fmt chunk, and the data
// chunk. With these sizes the fmt tag starts at byte 24, which the damaged-file test relies on.
std::vector<uint8_t> WavBytes(const WavLayout& layout) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);  // readers need not trust it
    PutTag(out, "WAVE");
    PutTag(out, "LIST");  // a chunk to skip, of odd size
    Put32(out, 3);
    // Three bytes of content plus one pad byte, because RIFF chunks are padded to an even length.
    // A reader that ignores the padding lands one byte short of "fmt ".
    out.insert(out.end(), {'a', 'b', 'c', 0});
    PutTag(out, "fmt ");
    // The extensible form is the 16 plain bytes, plus a 2-byte extension size, plus the 22 bytes
    // written below.
    Put32(out, layout.extensible ? 40 : 16);
    Put16(out, layout.extensible ? 0xFFFE : layout.format_tag);
    Put16(out, static_cast<unsigned>(layout.channels));
    Put32(out, layout.rate);
    // Bytes per frame. For example, stereo 16-bit gives 2 * 16 / 8 = 4. With 12 bits mono the
    // integer division gives 1.
    const unsigned align = static_cast<unsigned>(layout.channels * layout.bits / 8);
    Put32(out, layout.rate * align);
    Put16(out, align);
    Put16(out, static_cast<unsigned>(layout.bits));
    if (layout.extensible) {
        // The extension: its size (22), the valid bits, a channel mask of 0, and a 16-byte
        // sub-format whose first two bytes carry the real format tag.
        Put16(out, 22);
        Put16(out, static_cast<unsigned>(layout.bits));
        Put32(out, 0);
        Put16(out, layout.format_tag);  // sub-format GUID, first two bytes
        out.insert(out.end(), 14, 0);
    }
    PutTag(out, "data");
    // A nonzero data_size_field overwrites the true length, so tests can claim more data than the
    // file holds.
    Put32(out, layout.data_size_field != 0 ? layout.data_size_field
                                           : static_cast<uint32_t>(layout.data.size()));
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    return out;
}

class AudioImport : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and separate tests out of each other's
        // folders. Leftovers from an earlier run are removed before the folder is created.
        folder_ = fs::temp_directory_path() /
                  ("voiceparlex-import-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = folder_ / name;
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // One second of a 16-bit mono tone at `rate`.
    fs::path ToneWav(const std::string& name, uint32_t rate, double hz, double seconds = 1.0) {
        WavLayout layout;
        layout.rate = rate;
        // Truncates rate * seconds, e.g. 44,100 * 0.5 = 22,050 samples.
        const int count = static_cast<int>(rate * seconds);
        for (int n = 0; n < count; ++n) {
            const double x = 12000.0 * std::sin(2.0 * std::numbers::pi * hz * n / rate);
            // The int16_t cast first makes negative samples two's complement, so Put16 writes
            // their proper 16-bit pattern.
            Put16(layout.data, static_cast<unsigned>(static_cast<int16_t>(std::lround(x))));
        }
        return Write(name, WavBytes(layout));
    }

    fs::path folder_;
};

// ---- Reading --------------------------------------------------------------------

TEST_F(AudioImport, ReadsEverySupportedEncodingAndMixesChannelsDown) {
    // Two frames, each full-scale positive half then negative quarter, in
    // every encoding; stereo frames carry (x, 0) so the mean halves them.
    struct Case {
        const char* name;
        uint16_t tag;
        int bits;
        int channels;
        bool extensible;
        std::vector<uint8_t> data;
        std::vector<int16_t> expected;
    };
    std::vector<uint8_t> float32;
    std::vector<uint8_t> float64;
    for (float value : {0.5f, -0.25f}) {
        uint32_t bits;
        // memcpy takes the float's bit pattern so it can be written as a little-endian word. The
        // double below is split into low and high words the same way.
        std::memcpy(&bits, &value, 4);
        Put32(float32, bits);
        const double wide = value;
        uint64_t wide_bits;
        std::memcpy(&wide_bits, &wide, 8);
        Put32(float64, static_cast<uint32_t>(wide_bits));
        Put32(float64, static_cast<uint32_t>(wide_bits >> 32));
    }
    // Each expected value is the full-scale fraction times 32,768. 8-bit PCM is unsigned around
    // 128: 192 - 128 = 64 becomes 16,384, and 96 - 128 = -32 becomes -8,192. Stereo averages
    // (16,384, 0) to 8,192.
    const Case cases[] = {
        {"pcm8", 1, 8, 1, false, {192, 96}, {16384, -8192}},
        {"pcm16", 1, 16, 1, false, {0x00, 0x40, 0x00, 0xE0}, {16384, -8192}},
        {"pcm24", 1, 24, 1, false, {0, 0, 0x40, 0, 0, 0xE0}, {16384, -8192}},
        {"pcm32", 1, 32, 1, false, {0, 0, 0, 0x40, 0, 0, 0, 0xE0}, {16384, -8192}},
        {"float32", 3, 32, 1, false, float32, {16384, -8192}},
        {"float64", 3, 64, 1, false, float64, {16384, -8192}},
        {"stereo16", 1, 16, 2, false, {0x00, 0x40, 0, 0, 0x00, 0xE0, 0, 0}, {8192, -4096}},
        {"extensible24", 1, 24, 1, true, {0, 0, 0x40, 0, 0, 0xE0}, {16384, -8192}},
    };
    for (const Case& c : cases) {
        WavLayout layout;
        layout.format_tag = c.tag;
        layout.bits = c.bits;
        layout.channels = c.channels;
        layout.extensible = c.extensible;
        layout.data = c.data;
        std::vector<int16_t> pcm;
        // The target rate equals the layout's default 8,000 Hz, so no resampling alters the
        // samples compared.
        EXPECT_EQ(ReadWavPcm(Write(std::string(c.name) + ".wav", WavBytes(layout)), 8000, pcm),
                  ImportError::kNone)
            << c.name;
        EXPECT_EQ(pcm, c.expected) << c.name;
    }
}

TEST_F(AudioImport, RefusesDamagedAndForeignFiles) {
    WavLayout good;
    Put16(good.data, 1000);
    Put16(good.data, 2000);
    const std::vector<uint8_t> wav = WavBytes(good);
    // Returns a copy of the good file with `bytes` written over it starting at offset `at`.
    auto changed = [&](std::size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> copy = wav;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
        return copy;
    };
    const std::size_t fmt = 12 + 8 + 4;  // after RIFF header and the LIST chunk
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ImportError expected;
    };
    WavLayout adpcm = good;
    adpcm.format_tag = 2;
    WavLayout twelve_bits = good;
    twelve_bits.bits = 12;
    // Field offsets from fmt: format tag at +8, channels at +10, rate at +12, block align at +20.
    // wav.size() - 8 is the data size field, because the data chunk holds just four bytes.
    const Case cases[] = {
        {"empty", {}, ImportError::kNotWav},
        {"riff only", {'R', 'I', 'F', 'F'}, ImportError::kNotWav},
        {"not wave", changed(8, {'A', 'V', 'I', ' '}), ImportError::kNotWav},
        {"header only", std::vector<uint8_t>(wav.begin(), wav.begin() + 12), ImportError::kNotWav},
        {"no fmt before data", changed(fmt, {'x', 'y', 'z', ' '}), ImportError::kNotWav},
        {"huge skipped chunk", changed(16, {0xFF, 0xFF, 0xFF, 0x7F}), ImportError::kNotWav},
        {"adpcm", WavBytes(adpcm), ImportError::kUnsupported},
        {"12-bit", WavBytes(twelve_bits), ImportError::kUnsupported},
        {"no channels", changed(fmt + 10, {0, 0}), ImportError::kUnsupported},
        {"rate 0", changed(fmt + 12, {0, 0, 0, 0}), ImportError::kUnsupported},
        {"block align wrong", changed(fmt + 20, {3, 0}), ImportError::kUnsupported},
        {"no samples", changed(wav.size() - 8, {0, 0, 0, 0}), ImportError::kNoAudio},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> pcm;
        EXPECT_EQ(ReadWavPcm(Write("case.wav", c.bytes), 8000, pcm), c.expected) << c.name;
        // Every refusal leaves the output vector empty.
        EXPECT_TRUE(pcm.empty()) << c.name;
    }
    std::vector<int16_t> pcm;
    EXPECT_EQ(ReadWavPcm(folder_ / "missing.wav", 8000, pcm), ImportError::kCannotOpen);
    // A folder given as the file also counts as unopenable.
    EXPECT_EQ(ReadWavPcm(folder_, 8000, pcm), ImportError::kCannotOpen);
}

TEST_F(AudioImport, DataChunksCutShortOrOfUnsetSizeReadToTheLastWholeFrame) {
    WavLayout layout;
    layout.channels = 2;
    // Five stereo frames of (4,000, 4,000), 20 bytes, which mix down to five samples of 4,000.
    for (int i = 0; i < 5; ++i) {
        Put16(layout.data, 4000);
        Put16(layout.data, 4000);
    }
    layout.data.push_back(0x12);  // half a sample left over
    // Both an all-ones size and one larger than the file must fall back to the bytes actually
    // present. The trailing odd byte is dropped with no partial frame.
    for (uint32_t size_field : {uint32_t{0xFFFFFFFF}, uint32_t{1000}}) {
        layout.data_size_field = size_field;
        std::vector<int16_t> pcm;
        EXPECT_EQ(ReadWavPcm(Write("cut.wav", WavBytes(layout)), 8000, pcm), ImportError::kNone);
        EXPECT_EQ(pcm, std::vector<int16_t>(5, 4000)) << size_field;
    }
}

// ---- Resampling -----------------------------------------------------------------

TEST_F(AudioImport, ResamplesToTheModesRateKeepingPitchLengthAndLevel) {
    struct Case {
        uint32_t from;
        int to;
    };
    for (const Case c : {Case{44100, 8000}, Case{22050, 16000}, Case{8000, 16000},
                         Case{48000, 8000}, Case{16000, 16000}}) {
        std::vector<int16_t> pcm;
        ASSERT_EQ(ReadWavPcm(ToneWav("tone.wav", c.from, 440.0), c.to, pcm), ImportError::kNone);
        // One second of input must give about one second of samples at the target rate.
        EXPECT_NEAR(static_cast<double>(pcm.size()), c.to, 2.0) << c.from;
        // 440 Hz: 880 zero crossings a second, away from the edges.
        int crossings = 0;
        double energy = 0.0;
        // A tenth of a second at each end is left out, where the resampler's filter has not
        // settled.
        const std::size_t edge = static_cast<std::size_t>(c.to / 10);
        for (std::size_t n = edge; n + edge < pcm.size(); ++n) {
            // Counts each change of sign between neighbouring samples.
            crossings += (pcm[n - 1] < 0) != (pcm[n] < 0);
            energy += static_cast<double>(pcm[n]) * pcm[n];
        }
        const double seconds = static_cast<double>(pcm.size() - 2 * edge) / c.to;
        EXPECT_NEAR(crossings / seconds, 880.0, 10.0) << c.from << " to " << c.to;
        // The RMS of a sine of amplitude 12,000 is 12,000 / sqrt(2), about 8,485. Resampling may
        // move it by at most 200.
        EXPECT_NEAR(std::sqrt(energy / (seconds * c.to)), 12000.0 / std::sqrt(2.0), 200.0)
            << c.from << " to " << c.to;
    }
}

TEST(Resampler, ProcessInPiecesAndFlush) {
    Resampler resampler(44100, 8000);
    ASSERT_TRUE(resampler.ok());
    std::vector<float> out;
    // One hundred pieces of 441 samples make one second at 44,100 Hz.
    const std::vector<float> piece(441, 0.25f);
    for (int i = 0; i < 100; ++i) {
        resampler.Process(piece, out);
    }
    // Flush emits the output still held back after the last piece, without which the count falls
    // short of 8,000.
    resampler.Flush(out);
    EXPECT_NEAR(static_cast<double>(out.size()), 8000.0, 2.0);
    // A constant input keeps its level in the middle of the output.
    EXPECT_NEAR(out[4000], 0.25f, 1e-3f);
}

// ---- Recordings -----------------------------------------------------------------

TEST_F(AudioImport, WritesRecordingFilesForEachSpeechMode) {
    const fs::path wav = ToneWav("tone.wav", 44100, 300.0, 0.5);
    struct Case {
        int file_mode;
        std::size_t stream_bytes;  // 0.5 s: 25 frames
    };
    // 25 frames in half a second is 50 frames a second. At 12, 24 and 48 bytes a frame, that is
    // 600, 1,200 and 2,400 bytes a second.
    for (const Case c : {Case{kFileSpeechLp, 25 * 12}, Case{kFileSpeechSp, 25 * 24},
                         Case{kFileSpeechHq, 25 * 48}}) {
        const fs::path out = folder_ / "out.rec";
        ASSERT_EQ(ImportWavFile(wav, c.file_mode, out), ImportError::kNone);
        EXPECT_EQ(ReadRecordingHeaderMode(out), c.file_mode);
        EXPECT_EQ(fs::file_size(out), kRecordingHeaderSize + c.stream_bytes) << c.file_mode;
        // No staging file is left beside the finished recording.
        EXPECT_FALSE(fs::exists(folder_ / "out.rec.part"));
    }
}

TEST_F(AudioImport, FailuresLeaveNoFileAndKeepAnExistingOne) {
    const fs::path wav = ToneWav("tone.wav", 8000, 300.0, 0.2);
    // This existing file must survive every failure below unchanged.
    const fs::path out = Write("A001.SP", {'k', 'e', 'e', 'p'});
    // Music modes and unknown codes are not speech.
    for (int mode : {kFileMusicLp, kFileMusicSp, 0, 6}) {
        EXPECT_EQ(ImportWavFile(wav, mode, out), ImportError::kNotSpeechMode) << mode;
    }
    EXPECT_EQ(ImportWavFile(folder_ / "none.wav", kFileSpeechSp, out), ImportError::kCannotOpen);
    // Cancelled half way.
    const fs::path long_wav = ToneWav("long.wav", 8000, 300.0, 3.0);
    int calls = 0;
    const ImportProgress cancel = [&](double share) {
        EXPECT_GT(share, 0.0);
        EXPECT_LE(share, 1.0);
        // Allows the first progress call and cancels on the second.
        return ++calls < 2;
    };
    EXPECT_EQ(ImportWavFile(long_wav, kFileSpeechSp, out, cancel), ImportError::kCancelled);
    // The cancelled import has left the existing four-byte file as it was.
    EXPECT_EQ(fs::file_size(out), 4u);
    // Unwritable target: a folder of that name.
    fs::create_directory(folder_ / "folder.SP");
    EXPECT_EQ(ImportWavFile(wav, kFileSpeechSp, folder_ / "folder.SP"), ImportError::kCannotWrite);
    EXPECT_FALSE(fs::exists(folder_ / "folder.SP.part"));
}

// The recording is staged under a fresh name of its own: a link planted beside
// the target (where a fixed staging name such as "A001.SP.part" would go) is
// never written through.
TEST_F(AudioImport, ALinkBesideTheTargetIsNotWrittenThrough) {
    const fs::path wav = ToneWav("tone.wav", 8000, 300.0, 0.2);
    const fs::path victim = Write("victim.txt", {'m', 'i', 'n', 'e'});
    fs::create_symlink(victim, folder_ / "A001.SP.part");
    ASSERT_EQ(ImportWavFile(wav, kFileSpeechSp, folder_ / "A001.SP"), ImportError::kNone);
    EXPECT_EQ(ReadRecordingHeaderMode(folder_ / "A001.SP"), kFileSpeechSp);
    // The import succeeded without writing through the planted link: the file it points to still
    // holds its four bytes.
    EXPECT_EQ(fs::file_size(victim), 4u);
}

TEST_F(AudioImport, RefusesAudioLongerThanOneRecordingBeforeCodingIt) {
    // One sample a second for 16,000 s: more than 2 hours, past what Speech HQ
    // (2,400 bytes a second) fits in a 24-bit stored length. Speech LP (600 bytes
    // a second) holds it.
    WavLayout layout;
    layout.rate = 1;
    layout.data.assign(2 * 16000, 0);
    const fs::path wav = Write("slow.wav", WavBytes(layout));
    std::vector<uint8_t> recording;
    // 16,000 s at 2,400 bytes a second is 38,400,000 bytes, beyond the 16,777,216 a 24-bit length
    // holds. The same audio in LP needs 9,600,000.
    EXPECT_EQ(EncodeWavRecording(wav, kFileSpeechHq, recording), ImportError::kTooLong);
    // Refused before coding, so nothing was written to the vector.
    EXPECT_TRUE(recording.empty());

    // Thirty samples at one a second fit: 30 s of Speech LP, resampled in
    // small pieces.
    layout.data.assign(2 * 30, 0);
    ASSERT_EQ(EncodeWavRecording(Write("short.wav", WavBytes(layout)), kFileSpeechLp, recording),
              ImportError::kNone);
    // The 24-byte tolerance is two 12-byte LP frames.
    EXPECT_NEAR(static_cast<double>(recording.size()), 8 + 30 * 600, 24);
}

TEST_F(AudioImport, NamesNewRecordingsAfterTheFirstFreeNumber) {
    EXPECT_EQ(NextRecordingPath(folder_, kFileSpeechSp), folder_ / "A001.SP");
    Write("A001.SP", {});
    Write("a002.sp", {});
    Write("A003.LP", {});
    // Numbers are taken per extension and matched without regard to case. a002.sp blocks A002.SP,
    // but A003.LP does not block A003.SP.
    EXPECT_EQ(NextRecordingPath(folder_, kFileSpeechSp), folder_ / "A003.SP");
    EXPECT_EQ(NextRecordingPath(folder_, kFileSpeechHq), folder_ / "A001.HQ");
    // The first free number is taken, not the one after the highest: A001.LP is free though
    // A003.LP exists.
    EXPECT_EQ(NextRecordingPath(folder_, kFileSpeechLp), folder_ / "A001.LP");
    EXPECT_FALSE(NextRecordingPath(folder_, kFileMusicSp).has_value());
}

TEST(AudioImportModes, MapFileModesToSpeechModes) {
    EXPECT_EQ(SpeechModeForFileMode(1), speech::SpeechMode::kLp);
    EXPECT_EQ(SpeechModeForFileMode(2), speech::SpeechMode::kSp);
    EXPECT_EQ(SpeechModeForFileMode(5), speech::SpeechMode::kHq);
    for (int mode : {0, 3, 4, 6, -1}) {
        EXPECT_FALSE(SpeechModeForFileMode(mode).has_value()) << mode;
    }
    for (speech::SpeechMode mode :
         {speech::SpeechMode::kLp, speech::SpeechMode::kSp, speech::SpeechMode::kHq}) {
        // Each speech mode survives the trip to a file mode and back.
        EXPECT_EQ(SpeechModeForFileMode(FileModeForSpeechMode(mode)), mode);
    }
}

}  // namespace
}  // namespace vp::transfer

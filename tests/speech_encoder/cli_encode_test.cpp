// voiceparlex-cli encode, and the round trip it opens: a WAV file coded in
// each speech mode, put to a voice folder of a simulated recorder, got back,
// decoded (the samples are the decoder library's own for the stream the
// encoder wrote) and played headless. Usage errors and the question before
// replacing a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "cli_app.h"
#include "encoder_test_support.h"
#include "recorder_emulator.h"
#include "transfer/audio_import.h"
#include "transfer/recording_format.h"
#include "transfer_rig.h"

namespace vp::cli {
namespace {

namespace fs = std::filesystem;
using speech::SpeechMode;
using transfer::testing::ReadAll;
using transfer::testing::TempFolder;

// status stays -1 unless RunCli returned.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

CliRun Cli(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    // The input string becomes the command's standard input, and whether any input was given is
    // passed along with it.
    run.status = RunCli(args, CliIo{in, out, err, !input.empty(), false});
    run.out = out.str();
    run.err = err.str();
    return run;
}

// 0.3 s of a vowel-like buzz at 22,050 samples a second, 16-bit stereo.
void WriteBuzzWav(const fs::path& path) {
    constexpr int kRate = 22050;
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    // 22,050 * 3 / 10 = 6,615 frames of 4 bytes each.
    const int frames = kRate * 3 / 10;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size for a 44-byte header: the 36 header bytes after it plus the data.
    put(36 + frames * 4, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(kRate, 4);
    put(kRate * 4, 4);
    put(4, 2);
    put(16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(static_cast<uint32_t>(frames * 4), 4);
    for (int n = 0; n < frames; ++n) {
        // t restarts every 22,050 / 120 = 183 samples, so a decaying 700 Hz burst repeats at about
        // 120 Hz.
        const double t = static_cast<double>(n % (kRate / 120)) / kRate;
        const double x =
            9000.0 * std::exp(-t * 300.0) * std::sin(2.0 * std::numbers::pi * 700.0 * t);
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lround(x)));
        put(sample, 2);
        // Both channels carry the same sample, so mixing down to mono leaves it unchanged.
        put(sample, 2);
    }
    transfer::testing::WriteAll(path, bytes);
}

struct CliEncode : ::testing::Test {
    TempFolder temp;
    // talk.wav is the input, local receives the encoded files, back receives the files got from
    // the recorder, and rud is the simulated recorder's folder.
    fs::path wav = temp.path() / "talk.wav";
    fs::path local = temp.path() / "local";
    fs::path back = temp.path() / "back";
    fs::path recorder = temp.path() / "rud";

    void SetUp() override {
        fs::create_directories(local);
        fs::create_directories(back);
        WriteBuzzWav(wav);
    }
};

TEST_F(CliEncode, RoundTripThroughASimulatedRecorder) {
    ::setenv("PULSE_SERVER", ("unix:" + (temp.path() / "no-server").string()).c_str(), 1);
    std::string error;
    ASSERT_TRUE(sim::RecorderEmulator::create(recorder, {}, error)) << error;
    const std::string device = "sim:" + recorder.string();
    struct Case {
        const char* option;
        SpeechMode mode;
        const char* name;  // named in the local folder
        const char* folder;
        int rate;
    };
    // The options differ in case, so --mode is matched without regard to it. rate is the rate the
    // mode codes at, used to read both the decoded and the input WAV.
    const Case cases[] = {{"lp", SpeechMode::kLp, "A001.LP", "A", 8000},
                          {"SP", SpeechMode::kSp, "A001.SP", "B", 16000},
                          {"hq", SpeechMode::kHq, "A001.HQ", "C", 16000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = Cli({"encode", wav.string(), "--mode", c.option, "-o", local.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const fs::path coded = local / c.name;
        // The 0.3 s input rounds to 00:00.
        EXPECT_EQ(run.out, coded.string() + "  " +
                               transfer::FileModeName(transfer::FileModeForSpeechMode(c.mode)) +
                               ", 00:00 (min:sec)\n");
        EXPECT_EQ(transfer::ReadRecordingHeaderMode(coded),
                  transfer::FileModeForSpeechMode(c.mode));

        run = Cli({"--device", device, "put", coded.string(), "--to", c.folder});
        ASSERT_EQ(run.status, 0) << run.err;
        run = Cli({"--device", device, "get", std::string(c.folder) + "001", "-C", back.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        // The recorder renames the file to the folder letter plus 001. c.name + 4 skips "A001" and
        // keeps the extension, e.g. "B001.SP".
        const std::string recorded_name = std::string(c.folder) + "001" + (c.name + 4);
        // The file comes back from the recorder byte for byte as it was put.
        EXPECT_EQ(ReadAll(back / recorded_name), ReadAll(coded));

        const fs::path out_wav = back / (recorded_name + ".wav");
        run = Cli({"decode", (back / recorded_name).string(), "-o", out_wav.string()});
        ASSERT_EQ(run.status, 0) << run.err;

        // The player's samples are the library's for the encoder's stream,
        // which are the encoder's own reconstruction of the resampled input.
        const std::vector<uint8_t> file = ReadAll(coded);
        const std::vector<uint8_t> stream(file.begin() + transfer::kRecordingHeaderSize,
                                          file.end());
        std::vector<int16_t> played;
        ASSERT_EQ(transfer::ReadWavPcm(out_wav, c.rate, played), transfer::ImportError::kNone);
        EXPECT_EQ(played, speech::test::DecodeWithLibrary(c.mode, stream));

        std::vector<int16_t> input;
        ASSERT_EQ(transfer::ReadWavPcm(wav, c.rate, input), transfer::ImportError::kNone);
        speech::SpeechEncoder encoder(c.mode);
        std::vector<uint8_t> again;
        std::vector<int16_t> expected;
        // Encode fills in the encoder's reconstruction of the input, and Finish adds the last
        // frames. Matching `stream` shows the encoder gives the same bytes for the same input.
        encoder.Encode(input, again, &expected);
        encoder.Finish(again, &expected);
        EXPECT_EQ(again, stream);
        EXPECT_EQ(played, expected);

        // And it plays to its end through the player, headless: the sound
        // server named does not exist, so the output plays to nowhere.
        run = Cli({"play", (back / recorded_name).string()});
        if (run.err.find("has no sound output") != std::string::npos) {
            continue;  // a build without the Qt parts has no player
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, (back / recorded_name).string() + "  00:00:00 played\n");
    }
}

TEST_F(CliEncode, AsksBeforeReplacingAFile) {
    const fs::path out = local / "memo.SP";
    transfer::testing::WriteAll(out, {'o', 'l', 'd'});
    CliRun run = Cli({"--no", "encode", wav.string(), "--mode", "sp", "-o", out.string()});
    // Answering no leaves the old file and exits with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadAll(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
    run = Cli({"--yes", "encode", wav.string(), "--mode", "sp", "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(transfer::ReadRecordingHeaderMode(out), transfer::kFileSpeechSp);
}

TEST_F(CliEncode, UsageErrorsAndBadInput) {
    const std::string in = wav.string();
    const std::string out = (local / "x.SP").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Usage mistakes exit with 2. An input that cannot be read, including a folder, exits with 1.
    const Case cases[] = {
        {{"encode", in, "-o", out}, 2, "encode needs --mode lp, sp or hq"},
        {{"encode", in, "--mode", "music", "-o", out}, 2, "encode needs --mode lp, sp or hq"},
        {{"encode", in, "--mode", "sp"}, 2, "encode needs one FILE.wav and -o OUT"},
        {{"encode", "--mode", "sp", "-o", out}, 2, "encode needs one FILE.wav and -o OUT"},
        {{"decode", in, "--mode", "sp", "-o", out}, 2, "--mode does not go with decode"},
        {{"encode", (local / "none.wav").string(), "--mode", "sp", "-o", out},
         1,
         "The audio file cannot be read."},
        {{"encode", temp.path().string(), "--mode", "hq", "-o", out},
         1,
         "The audio file cannot be read."},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // No case created the output file.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(Cli({"--help"}).out.find("encode FILE.wav --mode lp|sp|hq -o OUT"),
              std::string::npos);
}

}  // namespace
}  // namespace vp::cli

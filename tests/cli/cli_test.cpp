// voiceparlex-cli on a simulated recorder kept in a temporary folder: the
// round trip of a recording and an ordinary file, the refusals, the
// questions, usage errors, format and decode. Most runs are in-process
// through RunCli; one suite runs the built programs as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli_app.h"
#include "demo_content.h"
#include "qmb.h"
#include "recorder_emulator.h"
#include "recording_decoder.h"
#include "recording_format.h"
#include "speech/voka_dec.h"
#include "transfer_rig.h"

namespace vp::cli {
namespace {

namespace fs = std::filesystem;
using transfer::testing::Concat;
using transfer::testing::Pattern;
using transfer::testing::ReadAll;
using transfer::testing::TempFolder;
using transfer::testing::WriteAll;

// The exit status and the two captured output streams of one run; status stays -1 only if no run
// filled it in.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A simulated recorder folder and a local folder in a temporary folder.
struct CliRig {
    // temp must stay declared before recorder and local, because their initialisers call
    // temp.path() and members are built in declaration order.
    TempFolder temp;
    fs::path recorder = temp.path() / "rud";
    fs::path local = temp.path() / "local";

    CliRig() { fs::create_directories(local); }

    // Returns void because gtest's ASSERT macros only work in functions returning void; a failed
    // create stops the calling test with the emulator's error text.
    void makeRecorder(const sim::RecorderState& state = {}) {
        std::string error;
        ASSERT_TRUE(sim::RecorderEmulator::create(recorder, state, error)) << error;
    }
    // Reopens the emulator from disk each time, so it shows what the CLI actually stored; if the
    // folder cannot be opened it returns an empty state, whose file count is 0.
    sim::RecorderState recorderState() {
        std::string error;
        const auto emulator = sim::RecorderEmulator::open(recorder, error);
        return emulator ? emulator->state() : sim::RecorderState{};
    }
    // Runs voiceparlex-cli --device sim:<recorder> ARGS with `input` as a terminal when `terminal`.
    CliRun cli(std::vector<std::string> args, const std::string& input = "",
               bool terminal = false) {
        // Every command is pointed at this rig's own simulated recorder, so tests never touch a
        // real device or each other's folders.
        args.insert(args.begin(), {"--device", "sim:" + recorder.string()});
        return runRaw(args, input, terminal);
    }
    static CliRun runRaw(const std::vector<std::string>& args, const std::string& input = "",
                         bool terminal = false) {
        // The CLI runs in-process on string streams: `input` is the only thing it can read as
        // answers, and whatever it prints to standard output and standard error is captured
        // separately.
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        CliRun run;
        run.status = RunCli(args, CliIo{in, out, err, terminal, false});
        run.out = out.str();
        run.err = err.str();
        return run;
    }
    // Writes a speech-SP recording header followed by `streamLength` pattern bytes; the header is
    // 8 bytes, which is why a 50000-byte stream comes back as a 50008-byte file.
    fs::path speechFile(const std::string& name, std::size_t streamLength) {
        const auto header = transfer::MakeRecordingHeader(transfer::kFileSpeechSp);
        const fs::path path = local / name;
        WriteAll(path, Concat({header.begin(), header.end()}, Pattern(streamLength, 5)));
        return path;
    }
};

// Mixing CliRig into the fixture gives each test its own temporary recorder and local folder.
struct CliTest : ::testing::Test, CliRig {};

TEST_F(CliTest, RoundTripOfARecordingAndAnOrdinaryFile) {
    makeRecorder();
    const fs::path talk = speechFile("talk.SP", 50000);
    const fs::path notes = local / "notes.txt";
    WriteAll(notes, Pattern(40000, 9));

    // A successful put reports the source path and the target area on standard output.
    CliRun run = cli({"put", talk.string(), "--to", "A"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, talk.string() + " -> A\n");
    run = cli({"put", notes.string(), "--to", "Other"});
    EXPECT_EQ(run.status, 0) << run.err;

    run = cli({"ls", "A"});
    EXPECT_EQ(run.status, 0);
    // 00:41 fits the SP rate used in the decode test: 360 stream bytes give 4800 samples at 16000
    // Hz, or 0.3 s, so 50000 bytes make 138 whole frames and 41.4 s.
    EXPECT_EQ(run.out, "A001.SP  Speech SP       50000  00:41\n");
    // The area is asked for as "other" in lower case and still lists the file stored under
    // "Other".
    run = cli({"ls", "other"});
    EXPECT_EQ(run.out, "     40000  notes.txt\n");
    run = cli({"info"});
    EXPECT_NE(run.out.find("Voice Parlex! connected.\nFree space: "), std::string::npos);
    EXPECT_NE(run.out.find("Folder A     1\n"), std::string::npos);
    EXPECT_NE(run.out.find("Total        2\n"), std::string::npos);

    const fs::path back = temp.path() / "back";
    fs::create_directories(back);
    // An item can be named without its extension (A001) or as an area path (Other/notes.txt), and
    // several items go in one call.
    run = cli({"get", "A001", "Other/notes.txt", "-C", back.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The fetched recording is byte-for-byte the file that was put, header included, not just the
    // stream.
    EXPECT_EQ(ReadAll(back / "A001.SP"), ReadAll(talk));  // the recording with its header
    EXPECT_EQ(ReadAll(back / "notes.txt"), ReadAll(notes));
    EXPECT_EQ(run.out, (back / "A001.SP").string() + "  50008 bytes\n" +
                           (back / "notes.txt").string() + "  40000 bytes\n");

    // The item is given here with its extension; --yes answers the delete question, so nothing is
    // read from input.
    run = cli({"--yes", "rm", "A001.SP", "Other/notes.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "erased A001\nerased Other/notes.txt\n");
    EXPECT_EQ(recorderState().totalFiles(), 0);
}

// "get all" puts each area into a local subfolder named after it, such as "Folder A" or "Other".
TEST_F(CliTest, WholeFoldersGoIntoFoldersOfTheirOwn) {
    sim::RecorderState state;
    sim::AddDemoContent(state);
    makeRecorder(state);
    const CliRun run = cli({"get", "all", "-C", local.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(local / "Folder A" / "A003.LP"));
    EXPECT_TRUE(fs::exists(local / "Folder D" / "D001.dat"));
    EXPECT_TRUE(fs::exists(local / "Other" / "Welcome.txt"));
    EXPECT_TRUE(fs::is_directory(local / "Folder C"));
}

// Each refusal must exit with status 1, print exactly one message on standard error, and leave the
// recorder's file count unchanged.
TEST_F(CliTest, Refusals) {
    struct Case {
        const char* what;
        std::function<void(sim::RecorderState&)> setUp;
        std::vector<std::string> args;  // "FILE" and "TEXT" stand for a speech and a text file
        std::string message;
    };
    // Spreads `count` files 100 to a folder from folder 1 on: for 255, folders 1 and 2 get 100
    // each and folder 3 gets 55, so the put to D is refused by the total, not by D.
    const auto fill = [](int count) {
        return [count](sim::RecorderState& state) {
            for (int i = 0; i < count; ++i) {
                state.folder(1 + i / 100).push_back(sim::StoredFile{1, false, {1, 2}, {}});
            }
        };
    };
    const std::vector<Case> cases = {
        {"non-voice file to a voice folder",
         [](sim::RecorderState&) {},
         {"put", "TEXT", "--to", "B"},
         "Warn: Can not copy non-voice files to Folder A,B,C,D.\n"},
        {"255 files",
         fill(255),
         {"put", "FILE", "--to", "D"},
         "Warn: The total file number in Voice Parlex !  can not exceed 255.\n"},
        {"full recorder",
         [](sim::RecorderState& state) { state.capacity = 4000; },
         {"put", "FILE", "--to", "A"},
         "No enough space on Voice Parlex!\n"},
        {"locked recording",
         [](sim::RecorderState& state) {
             // The true field is the one the locked-file refusal below depends on.
             state.folder(3).push_back({2, true, {1}, {}});
         },
         {"--yes", "rm", "C001"},
         "Warn: The file \"C001.SP\" is locked.\n"},
        {"unknown item",
         [](sim::RecorderState&) {},
         {"get", "A001"},
         "voiceparlex-cli: there is no A001 on the recorder\n"},
        {"no Other area",
         [](sim::RecorderState& state) { state.otherPresent = false; },
         {"put", "TEXT", "--to", "Other"},
         "voiceparlex-cli: the recorder has no area Other\n"},
    };
    // A fresh rig per case keeps files and faults from one case out of the next.
    for (const Case& c : cases) {
        CliRig fresh;
        sim::RecorderState state;
        c.setUp(state);
        fresh.makeRecorder(state);
        const fs::path file = fresh.speechFile("x.SP", 5000);
        const fs::path text = fresh.local / "x.txt";
        WriteAll(text, Pattern(10));
        std::vector<std::string> args = c.args;
        // Replaces the FILE and TEXT placeholders with the paths made for this case; other
        // arguments pass through unchanged.
        for (std::string& arg : args) {
            arg = arg == "FILE" ? file.string() : arg == "TEXT" ? text.string() : arg;
        }
        const int before = fresh.recorderState().totalFiles();
        const CliRun run = fresh.cli(args);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.err, c.message) << c.what;
        EXPECT_EQ(fresh.recorderState().totalFiles(), before) << c.what;
    }
}

TEST_F(CliTest, QuestionsAreAskedOnTheTerminalOrAnsweredNo) {
    makeRecorder();
    const fs::path talk = speechFile("t.SP", 1000);
    ASSERT_EQ(cli({"put", talk.string(), talk.string(), "--to", "A"}).status, 0);

    // With no terminal and no --yes or --no, the question is answered no, explained on standard
    // error, and the run exits 1.
    CliRun run = cli({"rm", "A001"});  // no terminal: No
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Would you delete the file a001.SP? no (no terminal to ask on; --yes answers yes)\n");
    EXPECT_EQ(cli({"--no", "rm", "A001"}).status, 1);
    // Neither refused rm removed anything: both copies put above are still in folder A.
    EXPECT_EQ(recorderState().folder(1).size(), 2u);

    // An answer other than y or n makes the CLI ask again, so "maybe" shows as a second prompt
    // before "y" deletes both files.
    run = cli({"rm", "A001", "A002"}, "maybe\ny\n", true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "Would you delete the 2 files ? [y/n] Please answer y (yes) or n (no). [y/n] ");
    EXPECT_TRUE(recorderState().folder(1).empty());

    // Replacing a local file: asked with Cancel when several files are copied.
    ASSERT_EQ(cli({"put", talk.string(), talk.string(), "--to", "A"}).status, 0);
    // A local A001.SP already exists, so fetching folder A into local hits a replace question on
    // its first file.
    fs::create_directories(local / "Folder A");
    WriteAll(local / "Folder A" / "A001.SP", {1});
    // Answering c cancels the whole copy and exits 1; A002 is never started.
    run = cli({"get", "A", "-C", local.string()}, "c\n", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would you like to replace the file ? [y/n/c] "), std::string::npos);
    EXPECT_FALSE(fs::exists(local / "Folder A" / "A002.SP"));  // Cancel starts no further file
}

// An unplug in mid-copy fails the get with status 1, keeps what arrived in a .partial file and
// never creates the final name.
TEST_F(CliTest, RecorderPulledOutDuringACopy) {
    sim::RecorderState state;
    state.folder(2).push_back(sim::StoredFile{2, false, Pattern(200000), {}});
    makeRecorder(state);
    // This line writes the emulator's fault switch into the recorder folder, which the emulator
    // reads on the CLI's next access.
    std::ofstream(recorder / "faults") << "unplug-after 3\n";  // directory, first chunk, then gone
    const CliRun run = cli({"get", "B001", "-C", local.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Voice Parlex! stopped sending \"B001.SP\"."), std::string::npos);
    EXPECT_FALSE(fs::exists(local / "B001.SP"));
    // 8 header bytes plus one full 32256-byte read chunk, the size the chunk plan test uses,
    // arrived before the recorder vanished.
    EXPECT_EQ(fs::file_size(local / "B001.SP.partial"), 8u + 32256u);
}

// A recorder marked unplugged gives the not-found message in English by default and in Japanese
// with --lang ja.
TEST_F(CliTest, RecorderNotFoundAndJapaneseMessages) {
    makeRecorder();
    std::ofstream(recorder / "faults") << "unplugged\n";
    CliRun run = cli({"info"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Can not detect the device, please check the connection.\n");
    run = cli({"--lang", "ja", "info"});
    EXPECT_EQ(run.err,
              "VPを接続できませんでした。VPをパソコンから取り外し、もう一度接続してください。\n");
    // A simulated device folder that does not exist is a runtime failure (status 1), not a usage
    // error.
    run = runRaw({"--device", "sim:" + (temp.path() / "nothing").string(), "info"});
    EXPECT_EQ(run.status, 1);
}

// Every malformed command line must exit with status 2 and point to --help, before any device is
// opened.
TEST_F(CliTest, UsageErrorsAndHelp) {
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"fly"},
        {"--device", "usb:1", "info"},
        {"--lang", "fr", "info"},
        {"--yes", "--no", "info"},
        {"info", "extra"},
        {"ls", "E"},
        {"get"},
        {"get", "Z999"},
        {"put", "file"},
        {"put", "file", "--to", "E"},
        {"format"},
        {"decode", "in.SP"},
        {"info", "-o", "x"},
        {"--bogus", "info"},
    };
    for (const auto& args : usage) {
        const CliRun run = runRaw(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.err.find("Try 'voiceparlex-cli --help'."), std::string::npos);
    }
    CliRun run = runRaw({"--help"});
    EXPECT_EQ(run.status, 0);
    // The general help must mention each command with its main argument.
    for (const char* command :
         {"info", "ls", "get ITEM", "put FILE", "rm ITEM", "format --flash-dir", "decode FILE"}) {
        EXPECT_NE(run.out.find(command), std::string::npos) << command;
    }
    run = runRaw({"get", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: voiceparlex-cli [OPTIONS] get ITEM... [-C DIR]\n"));
    // "help put" and "put -h" must print the same text.
    EXPECT_EQ(runRaw({"help", "put"}).out, runRaw({"put", "-h"}).out);
}

// Format asks first and then needs flash files; the ini in the flash folder names voice.bin, which
// is what makes its removal below fail.
TEST_F(CliTest, FormatRewritesTheRecorderAfterYes) {
    sim::RecorderState state;
    sim::AddDemoContent(state);
    makeRecorder(state);
    const fs::path flash = temp.path() / "flash";
    fs::create_directories(flash);
    WriteAll(flash / "FlashWriter.bin", Pattern(2000, 1));
    WriteAll(flash / "voice.bin", Pattern(3000, 2));
    std::ofstream(flash / "voiceparlex.ini") << "[RUD]\nvoice.bin, 1F0000\n";

    CliRun run = cli({"format", "--flash-dir", flash.string()});  // no terminal: No
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.err,
        "Would you format the Voice Parlex ! ? no (no terminal to ask on; --yes answers yes)\n");
    // The refused format left all 7 demo files in place.
    EXPECT_EQ(recorderState().totalFiles(), 7);

    run = cli({"--yes", "format", "--flash-dir", flash.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Formatted.\n");
    EXPECT_EQ(recorderState().totalFiles(), 0);

    // Taking away a file the ini names makes even a confirmed format fail with status 1.
    fs::remove(flash / "voice.bin");
    run = cli({"--yes", "format", "--flash-dir", flash.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Warn: can not find flash files or flash files error."),
              std::string::npos);
}

// Each mode decodes whole frames to 16-bit mono: music LP 28 bytes give 128 samples at 8000 Hz,
// music SP 32 give 128 at 16000, speech LP 180 give 2400 at 8000, speech SP 360 and HQ 720 give
// 4800 at 16000.
TEST_F(CliTest, DecodeWritesAWavFileAtTheModesRate) {
    struct Case {
        int fileMode;
        std::size_t streamBytes;
        int rate;
        std::uint64_t samples;
    };
    const std::vector<Case> cases = {
        {transfer::kFileMusicLp, 28 * 100, 8000, 100 * 128},
        {transfer::kFileMusicSp, 32 * 100 + 5, 16000,
         100 * 128},  // a trailing partial frame gives nothing
        {transfer::kFileSpeechLp, 180 * 3, 8000, 3 * 2400},
        {transfer::kFileSpeechSp, 360 * 2, 16000, 2 * 4800},
        {transfer::kFileSpeechHq, 720 * 2, 16000, 2 * 4800},
    };
    for (const Case& c : cases) {
        const auto header = transfer::MakeRecordingHeader(c.fileMode);
        const fs::path in = local / ("rec" + std::to_string(c.fileMode));
        const fs::path out = local / ("rec" + std::to_string(c.fileMode) + ".wav");
        WriteAll(in, Concat({header.begin(), header.end()}, Pattern(c.streamBytes, 3)));
        const CliRun run = runRaw({"decode", in.string(), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << c.fileMode << run.err;
        const auto wav = ReadAll(out);
        // A 44-byte WAV header plus 2 bytes per sample; for speech LP, 3 frames of 2400 samples
        // give 44 + 14400 bytes.
        ASSERT_EQ(wav.size(), 44 + 2 * c.samples) << c.fileMode;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // Standard WAV header offsets: channel count at 22, sample rate as little-endian at 24,
        // bits per sample at 34.
        EXPECT_EQ(wav[22], 1);  // mono
        EXPECT_EQ(wav[24] | wav[25] << 8, c.rate);
        EXPECT_EQ(wav[34], 16);
    }
    // A file without a recording header is refused and no WAV file is left behind.
    WriteAll(local / "plain.txt", Pattern(100));
    CliRun run =
        runRaw({"decode", (local / "plain.txt").string(), "-o", (local / "p.wav").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Invalid file format.\n");
    EXPECT_FALSE(fs::exists(local / "p.wav"));
    run = runRaw({"decode", (local / "absent").string(), "-o", (local / "p.wav").string()});
    EXPECT_EQ(run.err, "Invalid compressed file\n");
}

// The samples in the WAV file are the decoder library's own for the whole
// stream: the blocks are fed in order and nothing is lost between them.
TEST_F(CliTest, DecodedSamplesAreTheLibrarysOwn) {
    // Each case pairs a stream with a reference that runs the decoder library directly on the same
    // bytes.
    struct Case {
        int fileMode;
        std::vector<std::uint8_t> stream;
        std::function<std::vector<std::int16_t>(const std::vector<std::uint8_t>&)> reference;
    };
    std::vector<Case> cases = {
        {transfer::kFileMusicLp, Pattern(28 * 150, 4),
         [](const std::vector<std::uint8_t>& stream) {
             std::vector<std::int16_t> pcm(150 * 128);
             short count = 0;
             QMB_DECINIT(256);
             // The whole stream goes in one call, and the library reports how many samples it
             // produced in `count`.
             QMB_DECODER(stream.data(), static_cast<short>(stream.size() / 2), pcm.data(), &count);
             pcm.resize(static_cast<std::size_t>(count));
             return pcm;
         }},
    };
    // 360 * 4 + 100 bytes holds four whole SP frames and a 100-byte remainder, so the CLI must
    // match the library's output for that remainder too.
    cases.push_back({transfer::kFileSpeechSp, Pattern(360 * 4 + 100, 6),
                     [](const std::vector<std::uint8_t>& stream) {
                         std::vector<std::int16_t> pcm(30000);  // 64 frames of 320 samples
                         short count = 0;
                         void* handle = SSP_DECINIT(2, nullptr);
                         SSP_DECODER(stream.data(), static_cast<int>(stream.size()), pcm.data(),
                                     &count, handle);
                         SSP_DECEXIT(handle);
                         pcm.resize(static_cast<std::size_t>(count));
                         return pcm;
                     }});
    for (const Case& c : cases) {
        const auto header = transfer::MakeRecordingHeader(c.fileMode);
        const fs::path in = local / "rec";
        const fs::path out = local / "rec.wav";
        WriteAll(in, Concat({header.begin(), header.end()}, c.stream));
        ASSERT_EQ(runRaw({"decode", in.string(), "-o", out.string()}).status, 0) << c.fileMode;
        const auto wav = ReadAll(out);
        // The expected samples come from the library in a single pass, so any block lost or
        // reordered by the CLI would show up as a mismatch.
        const std::vector<std::int16_t> expected = c.reference(c.stream);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(wav.size(), 44 + 2 * expected.size()) << c.fileMode;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Each sample is read little-endian from after the 44-byte header and cast back to
            // signed 16 bits.
            const auto sample = static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
            ASSERT_EQ(sample, expected[i]) << c.fileMode << " sample " << i;
        }
    }
}

// The built programs, run as a user would: rud-sim makes and locks, the CLI
// copies; standard input is not a terminal.
struct ProgramTest : CliTest {
    // Runs a shell command through popen; standard error is merged into run.out, so err stays
    // empty here.
    static CliRun shell(const std::string& command) {
        CliRun run;
        // </dev/null makes standard input not a terminal, so any question is answered no.
        const std::string full = command + " </dev/null 2>&1";
        FILE* pipe = ::popen(full.c_str(), "r");
        char buffer[512];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            run.out += buffer;
        }
        // pclose gives a wait status; status is -1 when popen failed or the program did not exit
        // normally.
        const int status = pipe != nullptr ? ::pclose(pipe) : -1;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    // Single quotes keep a temporary path with spaces as one shell word.
    std::string quoted(const fs::path& path) const { return "'" + path.string() + "'"; }
    std::string voiceparlex() const {
        return quoted(VP_CLI_PROGRAM) + " --device sim:" + quoted(recorder) + " ";
    }
};

// rud-sim builds and locks the recorder between CLI runs, so this checks that both programs agree
// on the same folder on disk.
TEST_F(ProgramTest, RoundTripThroughTheBuiltPrograms) {
    ASSERT_EQ(shell(quoted(VP_RUD_SIM_PROGRAM) + " init " + quoted(recorder)).status, 0);
    const fs::path talk = speechFile("t.SP", 3000);
    EXPECT_EQ(shell(voiceparlex() + "put " + quoted(talk) + " --to C").status, 0);
    // The lock is set outside the CLI, so the refusal below can only come from the state on disk.
    ASSERT_EQ(shell(quoted(VP_RUD_SIM_PROGRAM) + " lock " + quoted(recorder) + " C001").status, 0);
    const CliRun locked = shell(voiceparlex() + "--yes rm C001");
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.out, "Warn: The file \"C001.SP\" is locked.\n");
    const fs::path back = temp.path() / "back";
    fs::create_directories(back);
    EXPECT_EQ(shell(voiceparlex() + "get C001 -C " + quoted(back)).status, 0);
    EXPECT_EQ(ReadAll(back / "C001.SP"), ReadAll(talk));
    // An unknown command from the built program still exits with status 2.
    EXPECT_EQ(shell(voiceparlex() + "bogus").status, 2);
    EXPECT_EQ(shell(quoted(VP_CLI_PROGRAM) + " --help").status, 0);
}

}  // namespace
}  // namespace vp::cli

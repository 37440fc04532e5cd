// voiceparlex-cli play, run in-process: its usage errors, a refused file, and
// a whole playback when there is no sound server to play to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli_app.h"
#include "playback_rig.h"

namespace vp::playback::testing {
namespace {

// The exit status and everything the command wrote to its two output streams.
struct CliRun {
    int status;
    std::string out, err;
};

// Runs the play command in-process: "play" is put before the arguments, the input stream is empty
// and both outputs are captured.
CliRun RunPlay(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out, err;
    std::vector<std::string> line{"play"};
    line.insert(line.end(), args.begin(), args.end());
    const int status = cli::RunCli(line, cli::CliIo{in, out, err, false, false});
    return {status, out.str(), err.str()};
}

TEST(CliPlayTest, UsageErrors) {
    // No file, two files, a volume of 101, of -1 or not a number, and an -o option each end with
    // the usage status rather than a failure.
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"a.SP", "b.SP"},
                                                                  {"a.SP", "--volume", "101"},
                                                                  {"a.SP", "--volume=-1"},
                                                                  {"a.SP", "--volume", "loud"},
                                                                  {"a.SP", "-o", "x.wav"}}) {
        EXPECT_EQ(RunPlay(args).status, cli::kExitUsage) << ::testing::PrintToString(args);
    }
}

// A mode 3 recording under a .dat name fails with the extension message on the error stream.
TEST(CliPlayTest, AMusicRecordingIsRefused) {
    TempFolder folder;
    const auto path = folder.path() / "m.dat";
    WriteFile(path, RecordingBytes(3, CodedBytes(280)));
    const CliRun run = RunPlay({path.string()});
    EXPECT_EQ(run.status, cli::kExitFailed);
    EXPECT_NE(run.err.find("Invalid file extension"), std::string::npos) << run.err;
}

// PULSE_SERVER names a socket path in the temp folder that nothing listens on, so the sound output
// cannot open; the play still runs to its end and exits as done.
TEST(CliPlayTest, WithoutASoundServerTheRecordingPlaysSilentlyToItsEnd) {
    TempFolder folder;
    ::setenv("PULSE_SERVER", ("unix:" + (folder.path() / "nobody-here").string()).c_str(), 1);
    const auto path = folder.path() / "a.LP";
    WriteFile(path, RecordingBytes(1, CodedBytes(720)));
    const CliRun run = RunPlay({path.string(), "--volume", "30"});
    EXPECT_EQ(run.status, cli::kExitDone) << run.err;
    // 720 bytes of mode 1 at 600 bytes a second show as one whole second, after two spaces.
    EXPECT_EQ(run.out, path.string() + "  00:00:01 played\n");
    EXPECT_NE(run.err.find("The sound output could not be opened."), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vp::playback::testing

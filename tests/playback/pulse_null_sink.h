// A private PulseAudio server with one null sink, for tests that need sound
// to really come out: it runs in its own folder with its own socket, and
// `parec` records the sink's monitor. Skips (reports unavailable) when the
// programs are missing or the server does not come up.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vp::playback::testing {

inline std::filesystem::path FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const auto candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Starts `args` with stdout (and stderr) going to `output`.
    bool start(const std::vector<std::string>& args, const std::filesystem::path& output) {
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0) {
            pid_ = -1;
        }
        return pid_ > 0;
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    // Runs `args` to its end, its output going to `output`; true on exit status 0.
    static bool runTo(const std::vector<std::string>& args, const std::filesystem::path& output) {
        ChildProcess child;
        if (!child.start(args, output)) {
            return false;
        }
        int status = 0;
        ::waitpid(child.pid_, &status, 0);
        child.pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static bool run(const std::vector<std::string>& args) { return runTo(args, "/dev/null"); }

  private:
    pid_t pid_ = -1;
};

class PulseNullSink {
  public:
    static constexpr const char* kSinkName = "vp_test_sink";

    // `folder` holds the server's runtime files and the recording.
    PulseNullSink(std::filesystem::path folder, int rate)
        : folder_(std::move(folder)), rate_(rate) {}

    // Why the server is not available, or "" once it runs and this process
    // (and its children) talk to it.
    std::string start() {
        const auto pulseaudio = FindProgram("pulseaudio");
        parec_ = FindProgram("parec");
        pactl_ = FindProgram("pactl");
        if (pulseaudio.empty() || parec_.empty() || pactl_.empty()) {
            return "pulseaudio, parec or pactl is not installed";
        }
        const std::string dir = folder_.string();
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("PULSE_RUNTIME_PATH", (dir + "/pulse").c_str(), 1);
        server_ = "unix:" + dir + "/native";
        ::setenv("PULSE_SERVER", server_.c_str(), 1);
        const std::string sink = std::string("module-null-sink sink_name=") + kSinkName +
                                 " rate=" + std::to_string(rate_) + " channels=1";
        if (!daemon_.start(
                {pulseaudio.string(), "--daemonize=no", "--system=false", "-n",
                 "--exit-idle-time=-1", "--use-pid-file=false", "--disallow-exit", "--load=" + sink,
                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/native"},
                folder_ / "pulseaudio.log")) {
            return "pulseaudio did not start";
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (ChildProcess::run({pactl_.string(), "--server=" + server_, "info"})) {
                return "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "pulseaudio did not answer";
    }

    // Records the sink's monitor as raw 16-bit mono samples at the sink's
    // rate; returns once the recording stream is connected.
    bool startRecording() {
        if (!recorder_.start({parec_.string(), "--server=" + server_, "-d",
                              std::string(kSinkName) + ".monitor", "--format=s16le", "--channels=1",
                              "--rate=" + std::to_string(rate_), "--raw", "--latency-msec=20"},
                             folder_ / "monitor.raw")) {
            return false;
        }
        const auto listing = folder_ / "source-outputs.txt";
        for (int attempt = 0; attempt < 100; ++attempt) {
            ChildProcess::runTo(
                {pactl_.string(), "--server=" + server_, "list", "short", "source-outputs"},
                listing);
            if (std::filesystem::file_size(listing) > 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::vector<std::int16_t> stopRecording() {
        recorder_.stop();
        std::ifstream in(folder_ / "monitor.raw", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                          static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
        }
        return samples;
    }

  private:
    std::filesystem::path folder_;
    int rate_;
    std::string server_;
    std::filesystem::path parec_, pactl_;
    ChildProcess daemon_;
    ChildProcess recorder_;
};

}  // namespace vp::playback::testing

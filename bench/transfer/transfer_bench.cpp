// Download and upload through the whole application path (command set,
// transport, simulated host) to the recorder emulator in memory, plus the
// directory read. The counters show bytes a second (the MB/s figure) and
// requests a second: a USB full-speed recorder moves about 1 MB/s, so the
// application's own cost per request must stay far below the device's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "copy_progress.h"
#include "dar_transport.h"
#include "device_choice.h"
#include "download.h"
#include "platform/prompter.h"
#include "recorder_emulator.h"
#include "recorder_session.h"
#include "recording_format.h"
#include "simulated_scsi_host.h"
#include "upload.h"

namespace {

namespace fs = std::filesystem;
using namespace vp;

// 4 MiB (4,194,304 bytes). MB_per_s divides by 10⁶, so it reports decimal megabytes.
constexpr std::size_t kStreamBytes = 4 * 1024 * 1024;

// It never reports a cancel, so every transfer runs to its end.
struct SilentProgress : transfer::CopyProgress {
    void show() override {}
    void setRange(int) override {}
    void setPosition(int) override {}
    void setFileLine(const std::string&) override {}
    void setCancelEnabled(bool) override {}
    bool cancelled() const override { return false; }
    void runPendingMessages() override {}
};

// An in-memory recorder behind the Dar* entry points and a scratch folder.
struct Bench {
    std::shared_ptr<sim::RecorderEmulator> recorder = std::make_shared<sim::RecorderEmulator>();
    device::RecorderSession session;
    ScriptedPrompter prompter{PromptAnswer::Yes};
    SilentProgress progress;
    fs::path folder;

    // The 64 MiB capacity leaves room for the 4 MiB upload. Bytes i·7 cut to 8 bits repeat every
    // 256 bytes. The directory is read before any transfer, so the session already knows the file
    // in folder 1.
    Bench() {
        recorder->state().capacity = 64 * 1024 * 1024;
        std::vector<std::uint8_t> stream(kStreamBytes);
        for (std::size_t i = 0; i < stream.size(); ++i) {
            stream[i] = static_cast<std::uint8_t>(i * 7);
        }
        recorder->state().folder(1).push_back(sim::StoredFile{2, false, stream, {}});
        device::DarUseHost(device::MakeEmulatorHost(recorder));
        device::DarOpenDevice("Vortane ");
        session.connected = true;
        session.readDirectory();
        std::string pattern = (fs::temp_directory_path() / "vp-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why pattern is a mutable string.
        folder = ::mkdtemp(pattern.data());
    }
    ~Bench() {
        // The device is closed while the emulator host is still installed, and only then is the
        // host removed.
        device::DarCloseDevice();
        device::DarUseHost(nullptr);
        fs::remove_all(folder);
    }
};

void Report(benchmark::State& state, std::uint64_t requests) {
    // Counts only the 4 MiB body per iteration, not the recording header.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStreamBytes) / 1e6, benchmark::Counter::kIsRate);
}

// Requests are counted from after the Bench setup, so its directory read is not included.
void BM_Download4MB(benchmark::State& state) {
    Bench bench;
    transfer::RecorderDownload download(bench.session, bench.prompter, bench.progress);
    const std::uint64_t before = bench.recorder->requestCount();
    for (auto _ : state) {
        // prepare runs again each round, so every read starts a new copy into the same folder.
        download.prepare(1, 1, bench.folder, false);
        if (download.read() != transfer::ReadOutcome::Complete) {
            state.SkipWithError("download failed");
            break;
        }
    }
    Report(state, bench.recorder->requestCount() - before);
}
BENCHMARK(BM_Download4MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Upload4MB(benchmark::State& state) {
    Bench bench;
    // The file is a Speech SP header followed by the 4 MiB body.
    const fs::path file = bench.folder / "talk.SP";
    {
        const auto header = transfer::MakeRecordingHeader(transfer::kFileSpeechSp);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), header.size());
        const std::vector<char> body(kStreamBytes, 'x');
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
    }
    std::uint64_t requests = 0;
    for (auto _ : state) {
        // The per-round difference leaves out requests made outside the upload call.
        const std::uint64_t before = bench.recorder->requestCount();
        if (transfer::UploadOneFile(bench.session, bench.prompter, bench.progress, file, 2) !=
            transfer::UploadResult::Uploaded) {
            state.SkipWithError("upload failed");
            break;
        }
        requests += bench.recorder->requestCount() - before;
        state.PauseTiming();
        // Emptying folder 2 outside the timed part gives every upload the same starting recorder.
        bench.recorder->state().folder(2).clear();  // room for the next round
        state.ResumeTiming();
    }
    Report(state, requests);
}
BENCHMARK(BM_Upload4MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectoryRead(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.session.readDirectory());
    }
    // One directory read per iteration, so this counts reads a second, not recorder requests.
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectoryRead)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

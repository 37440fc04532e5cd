// The recorder emulator behind the Dar* entry points, a session connected to
// it, a scripted prompter, a progress double and a private local folder: what
// every transfer test starts from.
#pragma once

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "copy_progress.h"
#include "demo_content.h"
#include "platform/prompter.h"
#include "recorder_rig.h"
#include "recorder_session.h"

namespace vp::transfer::testing {

namespace fs = std::filesystem;

// Records what a copy shows; presses Cancel while pending messages run for
// the `cancelAtRun`-th time (the user clicking during chunk `cancelAtRun`).
struct RecordingProgress : CopyProgress {
    // -1 until setRange is called, so a test can tell a range of 0 from no range at all.
    int range = -1;
    // Every setPosition value in call order, duplicates kept; a one-file copy shows {0, 1}.
    std::vector<int> positions;
    std::vector<std::string> fileLines;
    bool shown = false;
    // Starts true, so it reads false afterwards only if the code under test called
    // setCancelEnabled(false).
    bool cancelEnabled = true;
    bool cancel = false;
    // Counts runPendingMessages calls over the whole life of the object, across every file of a
    // selection.
    int pendingRuns = 0;
    // 0 never cancels, because the counter is already 1 at the first comparison; 2 cancels on the
    // second call.
    int cancelAtRun = 0;

    void show() override { shown = true; }
    void setRange(int maximum) override { range = maximum; }
    void setPosition(int position) override { positions.push_back(position); }
    void setFileLine(const std::string& name) override { fileLines.push_back(name); }
    void setCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    bool cancelled() const override { return cancel; }
    void runPendingMessages() override {
        if (++pendingRuns == cancelAtRun) {
            // Once pressed, Cancel stays set: nothing here clears it, so every later cancelled()
            // check sees it too.
            cancel = true;
        }
    }
};

// A folder of the test's own, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is kept in a
        // mutable string; on POSIX the folder lands under TMPDIR, so a TemporaryFolderOverride in
        // force moves it.
        std::string pattern = (fs::temp_directory_path() / "vp-transfer-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline std::vector<std::uint8_t> Pattern(std::size_t length, unsigned seed = 1) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Byte i is (131*i + 7*seed + i/512) mod 256: seed 1 starts 7, 138, ..., and byte 512 is
        // (67072 + 7 + 1) & 0xFF = 8; the i >> 9 term adds one more for each further 512-byte
        // block.
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    }
    return bytes;
}

inline std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads until end of file; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // trunc discards any earlier content, so a shorter write leaves no old bytes behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a,
                                        const std::vector<std::uint8_t>& b) {
    // `a` is taken by value and extended, so the caller's vector is untouched; Concat({1}, {2, 3})
    // gives {1, 2, 3}.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `seconds` of a 16-bit mono tone at `rate`, as a WAV file.
inline fs::path WriteToneWav(const fs::path& path, std::uint32_t rate, double seconds) {
    // The sample count is truncated: 8,000 Hz for 0.5 s gives 4,000 samples, that is 8,000 data
    // bytes.
    const auto count = static_cast<std::uint32_t>(rate * seconds);
    std::vector<std::uint8_t> bytes;
    // Little-endian: put(0x1234, 2) appends 0x34 and then 0x12.
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    auto tag = [&bytes](const char* text) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(text[i]));
        }
    };
    tag("RIFF");
    // The RIFF size counts everything after this field: the WAVE tag (4), the fmt chunk (24) and
    // the data header (8) make 36, so the example above gives 8,036.
    put(36 + count * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    // The byte rate, and the block align below it, follow from one 16-bit channel, which is two
    // bytes per sample.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(count * 2, 4);
    for (std::uint32_t n = 0; n < count; ++n) {
        // A 220 Hz sine at amplitude 8,000, well inside the 16-bit range.
        const double x = 8000.0 * std::sin(2.0 * std::numbers::pi * 220.0 * n / rate);
        // Casting through int16 first stores negative samples in two's complement.
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x))), 2);
    }
    WriteAll(path, bytes);
    return path;
}

struct TransferRig : device::testing::RecorderRig {
    device::RecorderSession session;
    ScriptedPrompter prompter;
    RecordingProgress progress;
    TempFolder local;

    TransferRig() { useNtWithRecorderOnDrive2(); }

    sim::RecorderState& state() { return recorder->state(); }
    void addRecording(int folder, std::uint8_t mode, std::vector<std::uint8_t> stream,
                      bool locked = false) {
        // The file is appended after those already in the folder, so file number n is index n - 1;
        // the last StoredFile member is value-initialised.
        state().folder(folder).push_back(sim::StoredFile{mode, locked, std::move(stream), {}});
    }
    void addOther(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Folder 5 is the one the upload tests treat as Other, the only folder that takes
        // non-voice files.
        state().folder(5).push_back(sim::MakeOtherFile(name, bytes, 0));
    }
    // Identifies the recorder and reads its directory; the request log starts afresh.
    void connect() {
        ASSERT_TRUE(device::DarOpenDevice("Vortane "));
        session.connected = true;
        ASSERT_TRUE(session.readDirectory());
        // Clearing after the directory read keeps identification and directory traffic out of
        // addresses() and blockCounts(), so tests see only their own requests.
        recorder->clearRequests();
    }
    // The block addresses the recorder saw since connect(), READ(10) and WRITE(10) alike.
    std::vector<std::uint32_t> addresses() const {
        std::vector<std::uint32_t> list;
        for (const sim::RecordedRequest& request : recorder->requests()) {
            // 0x28 and 0x2A are READ(10) and WRITE(10); requests with any other opcode are left
            // out.
            if (request.opcode == 0x28 || request.opcode == 0x2A) {
                list.push_back(request.address);
            }
        }
        return list;
    }
    std::vector<std::uint16_t> blockCounts() const {
        std::vector<std::uint16_t> list;
        for (const sim::RecordedRequest& request : recorder->requests()) {
            // Unlike addresses(), this lists every request whatever its opcode, so the two lists
            // can differ in length.
            list.push_back(request.blocks);
        }
        return list;
    }
};

// Points the system's temporary folder at `folder` for one test.
class TemporaryFolderOverride {
  public:
    explicit TemporaryFolderOverride(const fs::path& folder) {
        // When TMPDIR is unset, old_ stays empty.
        if (const char* old = std::getenv("TMPDIR")) {
            old_ = old;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOverride() {
        // An empty saved value, whether TMPDIR was unset or set to an empty string, ends with
        // TMPDIR unset.
        if (old_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", old_.c_str(), 1);
        }
    }

  private:
    std::string old_;
};

}  // namespace vp::transfer::testing

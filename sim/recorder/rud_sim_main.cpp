// rud-sim: manages a simulated recorder's folder.
//   rud-sim init DIR [--capacity BYTES] [--no-other] [--demo]
//   rud-sim lock DIR A003 | rud-sim unlock DIR A003
//   rud-sim show DIR
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "demo_content.h"
#include "device/file_info_block.h"
#include "recorder_emulator.h"
#include "recording_format.h"
#include "spoken_demo_content.h"

namespace {

using vp::sim::RecorderEmulator;
using vp::sim::RecorderState;

constexpr const char* kUsage =
    "usage: rud-sim init DIR [--capacity BYTES] [--no-other] [--demo]\n"
    "       rud-sim lock DIR A003\n"
    "       rud-sim unlock DIR A003\n"
    "       rud-sim show DIR\n";

// Usage errors print to stderr and exit with 2; runtime failures below exit with 1.
int Usage() {
    std::cerr << kUsage;
    return 2;
}

// args[0] is the folder, and options follow it from index 1.
int Init(const std::vector<std::string>& args) {
    if (args.empty()) {
        return Usage();
    }
    RecorderState state;
    bool demo = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A trailing --capacity with no value fails this test, matches no other option, and ends
        // in usage.
        if (args[i] == "--capacity" && i + 1 < args.size()) {
            try {
                // stoll reads a leading number and stops at the first non-digit, so "12abc" gives
                // 12; text with no digits throws and ends in usage.
                state.capacity = std::stoll(args[++i]);
            } catch (const std::exception&) {
                return Usage();
            }
            if (state.capacity < 0) {
                return Usage();
            }
        } else if (args[i] == "--no-other") {
            state.otherPresent = false;
        } else if (args[i] == "--demo") {
            demo = true;
        } else {
            return Usage();
        }
    }
    // Demo extras are added whether the spoken or the coded-frame recordings went in.
    if (demo) {
        // Real speech when espeak-ng is there; reproducible coded frames otherwise.
        std::string why;
        if (!vp::sim::AddSpokenDemoRecordings(state, why)) {
            std::cerr << "rud-sim: no spoken recordings (" << why << "); using coded frames instead\n";
            vp::sim::AddCodedFrameRecordings(state);
        }
        vp::sim::AddDemoExtras(state);
    }
    std::string error;
    // create refuses a folder that already holds a recorder, so init never overwrites one.
    if (!RecorderEmulator::create(args[0], state, error)) {
        std::cerr << "rud-sim: " << error << "\n";
        return 1;
    }
    std::cout << "Simulated recorder created in " << args[0] << "\n";
    return 0;
}

int SetLock(const std::vector<std::string>& args, bool locked) {
    if (args.size() != 2) {
        return Usage();
    }
    const std::string& item = args[1];
    int number = 0;
    // A name is one letter A to D and three digits; "B012" gives folder 2 and number 12. The Other
    // folder cannot be named this way.
    if (item.size() != 4 || item[0] < 'A' || item[0] > 'D' ||
        std::sscanf(item.c_str() + 1, "%3d", &number) != 1) {
        std::cerr << "rud-sim: name a recording as A001 .. D100\n";
        return 2;
    }
    std::string error;
    auto emulator = RecorderEmulator::open(args[0], error);
    if (!emulator) {
        std::cerr << "rud-sim: " << error << "\n";
        return 1;
    }
    auto& files = emulator->state().folder(item[0] - 'A' + 1);
    // Numbers are 1-based positions in the folder's current list, so B012 is index 11 and must
    // exist.
    if (number < 1 || number > static_cast<int>(files.size())) {
        std::cerr << "rud-sim: there is no " << item << "\n";
        return 1;
    }
    files[static_cast<std::size_t>(number - 1)].locked = locked;
    // The change is made through state(), so it only reaches the folder through persist().
    if (!emulator->persist()) {
        std::cerr << "rud-sim: cannot write " << args[0] << "\n";
        return 1;
    }
    std::cout << item << (locked ? " locked\n" : " unlocked\n");
    return 0;
}

int Show(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return Usage();
    }
    std::string error;
    auto emulator = RecorderEmulator::open(args[0], error);
    if (!emulator) {
        std::cerr << "rud-sim: " << error << "\n";
        return 1;
    }
    const RecorderState& state = emulator->state();
    std::printf("Simulated recorder in %s\n", args[0].c_str());
    std::printf("Capacity %lld KB, free %lld KB, %d files\n", static_cast<long long>(state.capacity / 1024),
                static_cast<long long>(state.freeSpace() / 1024), state.totalFiles());
    // Without Other only folders A to D are listed, matching what the directory image shows.
    const int folders = state.otherPresent ? vp::sim::kFolderCount : vp::sim::kFolderCount - 1;
    for (int f = 1; f <= folders; ++f) {
        const auto& files = state.folder(f);
        std::printf("%s (%zu)\n", vp::transfer::FolderName(f).c_str(), files.size());
        int number = 0;
        for (const auto& file : files) {
            ++number;
            // Other files begin with a 512-byte information block. The name comes from that block,
            // and the size shown leaves the block out.
            if (f == vp::sim::kOtherFolder) {
                std::printf("  %-24s %9zu bytes\n", vp::device::ParseOtherInfoBlock(file.stream).name.c_str(),
                            file.stream.size() - 512);
                continue;
            }
            // Length in seconds comes from the size and mode and is printed as mm:ss, so 125
            // seconds shows as 02:05.
            const int seconds =
                vp::transfer::RecordingSeconds(static_cast<std::int64_t>(file.stream.size()), file.mode);
            std::printf("  %-8s %-10s %9zu bytes  %02d:%02d%s\n",
                        vp::transfer::RecordingLabel(f, number, file.mode).c_str(),
                        vp::transfer::DeviceModeName(file.mode), file.stream.size(), seconds / 60, seconds % 60,
                        file.locked ? "  locked" : "");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    // Holds only the words after the command, so each handler sees the folder as args[0].
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "init") {
        return Init(args);
    }
    if (command == "lock" || command == "unlock") {
        return SetLock(args, command == "lock");
    }
    if (command == "show") {
        return Show(args);
    }
    // Help asked for goes to stdout and exits 0, unlike a usage error.
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    return Usage();
}

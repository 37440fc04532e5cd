// Filling the local pane from a folder of 1,000, 10,000 and 100,000 files:
// reading the folder, ordering the names (folders first, case-insensitive)
// and building the rows. The ordering is a stable sort, n log n; the
// insertion from the end that gives the same order is timed beside it on
// the smaller sizes to show what it would cost.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/prompter.h"
#include "platform/volumes.h"
#include "ui/file_manager_flows.h"
#include "ui/local_listing.h"
#include "ui/local_pane.h"
#include "ui/menu_state.h"
#include "ui/window_surface.h"

namespace {

namespace fs = std::filesystem;
using namespace vp::ui;

class NoSurface : public WindowSurface {
  public:
    void changed() override {}
    void setBusy(bool) override {}
    void showAboutBox() override {}
    void endDialog() override {}
    std::optional<AudioImportChoice> chooseAudioToImport(int) override { return std::nullopt; }
};

// Names as a recorder user's folders hold them: mixed case, recordings and
// other files, a few sub-folders, in no particular order.
std::vector<vp::ui::LocalEntry> MakeEntries(int count) {
    std::mt19937 random(12345);
    const char* const stems[] = {"Meeting", "interview", "LECTURE", "note", "Call", "memo"};
    const char* const extensions[] = {".SP", ".lp", ".HQ", ".txt", ".wav", ".pdf"};
    std::vector<vp::ui::LocalEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool folder = i % 50 == 0;
        std::string name = std::string(stems[random() % 6]) + " " + std::to_string(i);
        if (!folder) {
            name += extensions[random() % 6];
        }
        entries.push_back({name, folder});
    }
    std::shuffle(entries.begin(), entries.end(), random);
    return entries;
}

// One folder per size, made once per run.
const fs::path& FolderOf(int count) {
    static std::map<int, fs::path> folders;
    auto found = folders.find(count);
    if (found != folders.end()) {
        return found->second;
    }
    const fs::path folder = fs::temp_directory_path() / ("vp-bench-local-" + std::to_string(count));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const vp::ui::LocalEntry& entry : MakeEntries(count)) {
        const fs::path path = folder / entry.name;
        if (entry.directory) {
            fs::create_directory(path);
        } else {
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    return folders.emplace(count, folder).first->second;
}

void BM_FillLocalPane(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path& folder = FolderOf(count);
    vp::FixedVolumes volumes({{"/", vp::VolumeKind::Fixed}});
    MenuState menu = InitialMainMenu();
    CutCopyState cutCopy;
    vp::ScriptedPrompter prompter;
    FlowsForwarder flows;  // filling calls no flow
    NoSurface surface;
    LocalPane pane(volumes, menu, cutCopy, flows, prompter, surface);
    pane.setLocalFolder(folder.string() + "/");
    for (auto _ : state) {
        pane.fill();
        benchmark::DoNotOptimize(pane.model().rowCount());
    }
    if (pane.model().rowCount() != count + 1) {
        state.SkipWithError("the pane does not show every file");
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillLocalPane)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_OrderLocalRows(benchmark::State& state) {
    const std::vector<vp::ui::LocalEntry> entries = MakeEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(OrderLocalRows(entries));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OrderLocalRows)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The same order built by inserting every name from the end of a list.
void BM_InsertFromTheEnd(benchmark::State& state) {
    const std::vector<vp::ui::LocalEntry> entries = MakeEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> rows;
        for (const vp::ui::LocalEntry& entry : entries) {
            std::size_t at = rows.size();
            while (at > 0 && CompareLabels(rows[at - 1], entry.name) >= 0) {
                --at;
            }
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), entry.name);
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InsertFromTheEnd)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();

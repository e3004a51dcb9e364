// The live device tree with 255 devices and 4,080 channels: a full fill of the tree
// (CListPage::RefreshTree) and one tick of its state poll, against inserting the same items
// into a bare CTreeCtrl, measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RegistryItems.h"
#include "core/DeviceManager.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"
#include "live/ListPage.h"
#include "winui/TreeCtrl.h"
#include "winui/testkit/UiTest.h"

namespace {

constexpr int kDevices = 255;
constexpr int kChannelsEach = 16;

using Item = bench::RegistryItem;

// This list feeds the bare tree, while MakeRegistry fills the registry separately. Both must
// describe the same devices and channels, or the ratios compare different trees.
std::vector<Item> RegistryItems() {
    return bench::RegistryItems<kChannelsEach>();
}

// parent is declared first because page takes its address, and members are destroyed in reverse
// order, so parent also goes last.
struct Host {
    CWnd parent;
    CListPage page{&parent};
    CTreeCtrl bare;
    std::vector<Item> items;

    Host() {
        winui::test::Application();
        // The page and the bare tree are created as children of this window, so it must exist
        // before them.
        parent.CreateEx(0, "AfxWnd", "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 800, nullptr,
                        nullptr);
        page.Create(CListPage::IDD, &parent);
        bare.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                    CRect(200, 0, 400, 800), &parent, 2001);
        items = RegistryItems();
        // Handles the messages left by creating the windows, so the first timed iteration does not
        // pay for them.
        winui::test::Pump();
    }
    // Runs before the members are destroyed, so the child windows go while their C++ objects still
    // exist.
    ~Host() { parent.DestroyWindow(); }

    // Clears and refills the tree, so the reference time includes deleting the previous fill.
    void FillBare() {
        bare.DeleteAllItems();
        std::vector<HTREEITEM> made(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            // A parent is given as an index into items, with a negative one meaning the root. It
            // must come before its children: an item with parent 0 reads made[0], which is set
            // only once item 0 has been inserted.
            HTREEITEM parentItem =
                item.parent < 0 ? TVI_ROOT : made[static_cast<std::size_t>(item.parent)];
            made[i] = bare.InsertItem(item.text.c_str(), 3, 3, parentItem, TVI_LAST);
            bare.SetItemData(made[i], item.data);
        }
    }
};

// The benchmark functions receive nothing but the state, so they reach the host through this. It
// is valid from main's assignment until made is reset.
Host* host = nullptr;

void BareTreeFill(benchmark::State& state) {
    for (auto _ : state) {
        host->FillBare();
    }
}

void PageRefreshTree(benchmark::State& state) {
    for (auto _ : state) {
        host->page.RefreshTree();
    }
}

// Calls the poll directly, so the figure is the work of one tick without any timer interval.
void PagePollTick(benchmark::State& state) {
    for (auto _ : state) {
        host->page.PollDevices();
    }
}

BENCHMARK(BareTreeFill)->Unit(benchmark::kMillisecond);
BENCHMARK(PageRefreshTree)->Unit(benchmark::kMillisecond);
BENCHMARK(PagePollTick)->Unit(benchmark::kMillisecond);

class Collector : public benchmark::ConsoleReporter {
public:
    // Stores the times on the way and then hands the runs to the base class, which still prints
    // the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Leaves out aggregates such as mean and median. With repetitions, the last run under
            // a name is the one kept.
            if (run.run_type == Run::RT_Iteration) {
                // The value is in the unit the benchmark was registered with, so the map holds
                // milliseconds only while all three registrations use kMillisecond.
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> milliseconds;
};

// A registry of 255 offline devices of 16 channels in a folder of its own.
bool MakeRegistry(const std::string& folder) {
    // Comes before Load, so that the registry works in this folder and not in the program's own.
    SetProgramFolderOverride(folder + "/");
    CDeviceManager& registry = GetDeviceManager();
    if (!registry.Load()) {
        return false;
    }
    std::int32_t region = 0;
    for (int d = 0; d < kDevices; ++d) {
        // A new region starts every 32 devices: devices 0 to 31 go to site 1, and 224 to 254 to
        // site 8, which holds 31.
        if (d % 32 == 0) {
            region = registry.AddRegion(0, ("site " + std::to_string(d / 32 + 1)).c_str());
        }
        const std::string name = "recorder " + std::to_string(d + 1);
        // Each device gets a port of its own, from 20000 to 20254, which fits 16 bits. A result of
        // 0 means the device was not added and ends the setup.
        if (registry.AddDevice(region, name.c_str(), "127.0.0.1",
                               static_cast<std::uint16_t>(20000 + d), "admin", "admin",
                               kChannelsEach, 0) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/live-tree-bench-XXXXXX";
    // mkdtemp writes the final name into pattern and returns a pointer to it, so the array must be
    // writable and must outlive folder, which is used until the removal at the end.
    const char* folder = mkdtemp(pattern);
    CORVANE::CORVANE_Init();
    // The null test comes first because MakeRegistry turns folder into a std::string, which must
    // not be built from null.
    if (folder == nullptr || !MakeRegistry(folder)) {
        std::fprintf(stderr, "live tree bench: the registry could not be made\n");
        return 1;
    }
    auto made = std::make_unique<Host>();
    host = made.get();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto time = [&](const std::string& name) {
        const auto found = collector.milliseconds.find(name);
        // A benchmark excluded by a filter has no entry and reads as 0, and a missing reference
        // makes every ratio 0.
        return found == collector.milliseconds.end() ? 0.0 : found->second;
    };
    const double bare = time("BareTreeFill");
    auto ratio = [&](const std::string& name) { return bare > 0 ? time(name) / bare : 0.0; };
    std::printf(
        "\nThe device tree of %d devices and %d channels against a bare tree of the "
        "same %zu items:\n",
        kDevices, kDevices * kChannelsEach, host->items.size());
    std::printf("  fill (RefreshTree): %.2f ms, %.2f x the bare tree's fill\n",
                time("PageRefreshTree"), ratio("PageRefreshTree"));
    std::printf("  one poll tick: %.2f ms, %.2f x the bare tree's fill\n", time("PagePollTick"),
                ratio("PagePollTick"));
    // The windows go first, while the registry and the SDK are still up. The host's item count has
    // been printed by then.
    made.reset();
    GetDeviceManager().Clear();
    CORVANE::CORVANE_Cleanup();
    SetProgramFolderOverride("");
    // With an error code passed in, a failed removal is ignored instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}

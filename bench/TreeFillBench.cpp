// The device trees of the program's pages as the installation grows (1, 64 and 256 recorders
// of 16 channels): the Live list (CListPage::RefreshTree and its poll), the Time Search
// channel tree (CSearchSelChannel::FillTree and its state timer) and the Device Manage area
// tree (FillAreaTree and its online timer), against inserting the same items into a bare
// CTreeCtrl, in the same run. Each fill includes the event-loop turn that follows it.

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
#include "devices/DeviceManageDlg.h"
#include "live/ListPage.h"
#include "playback/SearchSelChannel.h"
#include "winui/TreeCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

namespace {

// The registry is filled with this many channels per recorder and the reference items are read
// back with the same limit, so the bare tree and the pages show equal trees only while both use
// this constant.
constexpr int kChannelsEach = 16;
// Both the registration and the report in main walk this list; the largest size comes to 256 * 16
// = 4096 channels.
constexpr int kSizes[] = {1, 64, 256};
constexpr double kTimerPeriodMs = 2000;  // both state timers tick every 2 s

using Item = bench::RegistryItem;

std::vector<Item> RegistryItems() {
    return bench::RegistryItems<kChannelsEach>();
}

// A registry of `recorders` offline recorders in regions of 32, in a folder of its own.
bool MakeRegistry(const std::string& folder, int recorders) {
    // The device manager is shared by the whole process, so the entries of the previous size have
    // to go before the new ones are added.
    GetDeviceManager().Clear();
    std::filesystem::create_directories(folder);
    SetProgramFolderOverride(folder + "/");
    CDeviceManager& registry = GetDeviceManager();
    if (!registry.Load()) {
        return false;
    }
    std::int32_t region = 0;
    for (int d = 0; d < recorders; ++d) {
        // A new region starts at recorders 0, 32, 64 and so on: 64 recorders give "site 1" and
        // "site 2", and 256 give eight sites.
        if (d % 32 == 0) {
            region = registry.AddRegion(0, ("site " + std::to_string(d / 32 + 1)).c_str());
        }
        const std::string name = "recorder " + std::to_string(d + 1);
        // The port differs per recorder, from 20000 up to 20255 at the largest size, which still
        // fits 16 bits. A returned id of 0 means the device was not added.
        if (registry.AddDevice(region, name.c_str(), "127.0.0.1",
                               static_cast<std::uint16_t>(20000 + d), "admin", "admin",
                               kChannelsEach, 0) == 0) {
            return false;
        }
    }
    return true;
}

// The parent window is declared first because the pages take its address when they are
// constructed; it is also destroyed after them.
struct Host {
    CWnd parent;
    CListPage live{&parent};
    CSearchSelChannel search{&parent};
    CDeviceManageDlg devices{&parent};
    CTreeCtrl bare;
    std::vector<Item> items;

    Host() {
        parent.CreateEx(0, "AfxWnd", "host", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 900, nullptr,
                        nullptr);
        live.Create(CListPage::IDD, &parent);
        search.Create(CSearchSelChannel::IDD, &parent);
        devices.Create(CDeviceManageDlg::IDD, &parent);
        for (CWnd* page : {static_cast<CWnd*>(&live), static_cast<CWnd*>(&search),
                           static_cast<CWnd*>(&devices)}) {
            page->ShowWindow(SW_SHOW);
        }
        bare.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                    CRect(1000, 0, 1200, 800), &parent, 2001);
        // The items are a snapshot of the registry, so the registry must be complete before a Host
        // is constructed, and a later change to it would not reach the bare tree.
        items = RegistryItems();
        // Runs the events left over from creating the windows, so that they are not charged to the
        // first measured step.
        winui::test::Pump();
    }
    // The destructor's body runs before the members go, so the window tree is taken down while the
    // page objects still exist.
    ~Host() { parent.DestroyWindow(); }

    // Emptying the tree is part of the measured work. Handles are kept by item index, and a parent
    // comes before its children in the items: with a region at 0 and its recorder at 1, the 16
    // channels at 2 to 17 all look up made[1], which is already set.
    void FillBare() {
        bare.DeleteAllItems();
        std::vector<HTREEITEM> made(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            HTREEITEM parentItem =
                item.parent < 0 ? TVI_ROOT : made[static_cast<std::size_t>(item.parent)];
            made[i] = bare.InsertItem(item.text.c_str(), 3, 3, parentItem, TVI_LAST);
            bare.SetItemData(made[i], item.data);
        }
    }
};

std::string baseFolder;
int hostSize = 0;
std::unique_ptr<Host> host;

// The host over a registry of `recorders`, made when the size changes.
Host& HostFor(int recorders) {
    // The benchmark library may call a benchmark several times while it settles on an iteration
    // count; those calls reuse the host. The initial size of 0 matches no entry of kSizes, so the
    // first call builds one.
    if (hostSize != recorders) {
        // The old pages go before MakeRegistry clears and refills the registry they were showing.
        host.reset();
        if (!MakeRegistry(baseFolder + "/" + std::to_string(recorders), recorders)) {
            std::fprintf(stderr, "tree fill bench: the registry could not be made\n");
            std::exit(1);
        }
        host = std::make_unique<Host>();
        hostSize = recorders;
    }
    return *host;
}

// The host is fetched before the loop, which keeps building the registry and windows out of the
// timing, while the step and its event-loop turn are both inside it.
void Run(benchmark::State& state, int recorders, void (*step)(Host&)) {
    Host& h = HostFor(recorders);
    for (auto _ : state) {
        step(h);
        winui::test::Pump();
    }
}

// The keys are more than labels: main treats "Bare fill" as the baseline and chooses the report's
// unit by whether a name contains "fill", so a renamed or added step must keep to that.
const std::map<std::string, void (*)(Host&)>& Steps() {
    static const std::map<std::string, void (*)(Host&)> steps = {
        {"Bare fill", [](Host& h) { h.FillBare(); }},
        {"Live fill", [](Host& h) { h.live.RefreshTree(); }},
        {"Live poll", [](Host& h) { h.live.PollDevices(); }},
        {"Time Search fill", [](Host& h) { h.search.FillTree(); }},
        {"Time Search tick", [](Host& h) { h.search.RefreshDeviceStates(); }},
        {"Device Manage fill",
         [](Host& h) {
             // Empties the tree first, so that each iteration fills from nothing and pays for the
             // deletion, as FillBare does.
             h.devices.AreaTree().DeleteAllItems();
             h.devices.FillAreaTree();
         }},
        {"Device Manage tick",
         [](Host& h) { h.devices.SendMessage(WM_TIMER, CDeviceManageDlg::kOnlineTimer, 0); }},
    };
    return steps;
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as the mean are skipped. With repetitions, each run overwrites the
            // one before it under the same name, so the last one is reported.
            if (run.run_type == Run::RT_Iteration) {
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> milliseconds;
};

// Used for both registering and looking up a result, so the two agree: "Time Search fill" at 64
// becomes "Time_Search_fill/64".
std::string NameOf(const std::string& step, int recorders) {
    std::string name = step;
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    return name + "/" + std::to_string(recorders);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    winui::test::Application();
    // mkdtemp replaces the six X in place and returns a pointer into this array, so it must be
    // writable and outlive the use of folder.
    char pattern[] = "/tmp/tree-fill-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr) {
        return 1;
    }
    baseFolder = folder;
    CORVANE::CORVANE_Init();
    // Sizes form the outer loop so that the steps of one size run next to each other and share a
    // host; the other nesting would rebuild it for nearly every benchmark.
    for (const int recorders : kSizes) {
        for (const auto& [step, run] : Steps()) {
            auto* fn = run;
            benchmark::RegisterBenchmark(
                NameOf(step, recorders).c_str(),
                [recorders, fn](benchmark::State& state) { Run(state, recorders, fn); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // A benchmark that did not run, for example because of a filter on the command line, reads as
    // 0, which is why the ratio below checks the baseline before dividing.
    auto time = [&](const std::string& name) {
        const auto found = collector.milliseconds.find(name);
        return found == collector.milliseconds.end() ? 0.0 : found->second;
    };
    std::printf(
        "\nTree fills and state ticks (ms; x: against the bare tree's fill of the same "
        "items; ticks also as the share of a core at one tick per 2 s):\n");
    for (const int recorders : kSizes) {
        const double bare = time(NameOf("Bare fill", recorders));
        std::printf("  %d recorders (%d channels): bare fill %.2f ms\n", recorders,
                    recorders * kChannelsEach, bare);
        for (const auto& [step, run] : Steps()) {
            if (step == "Bare fill") {
                continue;
            }
            const double ms = time(NameOf(step, recorders));
            if (step.find("fill") != std::string::npos) {
                std::printf("    %-20s %8.2f ms  %6.2f x\n", step.c_str(), ms,
                            bare > 0 ? ms / bare : 0.0);
            } else {
                // A tick of 5 ms every 2000 ms is 100 * 5 / 2000 = 0.25 % of a core.
                std::printf("    %-20s %8.2f ms  %6.3f %% of a core\n", step.c_str(), ms,
                            100.0 * ms / kTimerPeriodMs);
            }
        }
    }
    // The host is global, so it is released here; left to program exit, its windows would outlast
    // the registry and the library cleaned up next.
    host.reset();
    GetDeviceManager().Clear();
    CORVANE::CORVANE_Cleanup();
    SetProgramFolderOverride("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}

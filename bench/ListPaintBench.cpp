// Painting the alarm list: a CMyLsitCtrl of 10,000 rows (its own rows through custom draw, its
// grid, the off-screen bitmap and the skinned header) against a plain CListCtrl with the same
// rows, measured in the same run. Two workloads: a full repaint, and one alarm inserted at the
// top followed by the repaint, as the alarm pane does while alarms arrive.

#include <benchmark/benchmark.h>

#include "controls/MyLsitCtrl.h"

#include "winui/ListCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 10000;
constexpr UINT kListId = 1601;

const char* const kAlarms[] = {"Motion", "Video loss", "Sensor", "Disk full", "Tamper"};

void FillRow(CListCtrl& list, int item, int number) {
    list.SetItemText(item, 1, ("2024-05-06 07:" + std::to_string(number % 60)).c_str());
    list.SetItemText(item, 2, ("recorder " + std::to_string(number % 16 + 1)).c_str());
    list.SetItemText(item, 3, ("channel " + std::to_string(number % 32 + 1)).c_str());
    list.SetItemText(item, 4, kAlarms[number % 5]);
}

// A window holding one list of the alarm pane's shape.
struct Pane {
    CWnd parent;
    std::unique_ptr<CListCtrl> list;
    int next = kRows;

    explicit Pane(std::unique_ptr<CListCtrl> made) : list(std::move(made)) {
        winui::test::Application();
        parent.CreateEx(0, "AfxWnd", "pane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 420, nullptr,
                        nullptr);
        list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 620, 400),
                     &parent, kListId);
        list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list->InsertColumn(0, "", LVCFMT_LEFT, 0);
        list->InsertColumn(1, "Time", LVCFMT_CENTER, 150);
        list->InsertColumn(2, "Device", LVCFMT_CENTER, 150);
        list->InsertColumn(3, "Channel", LVCFMT_CENTER, 120);
        list->InsertColumn(4, "Alarm", LVCFMT_CENTER, 180);
        for (int i = 0; i < kRows; ++i) {
            FillRow(*list, list->InsertItem(i, ""), i);
        }
        winui::test::Pump();
    }
    ~Pane() { parent.DestroyWindow(); }

    void Repaint() { list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
    void InsertAtTop() {
        FillRow(*list, list->InsertItem(0, ""), next++);
        list->DeleteItem(list->GetItemCount() - 1);  // the pane keeps a bounded history
        Repaint();
    }
};

// Made in main and destroyed there, while the framework is still up.
Pane* plainPane = nullptr;
Pane* skinnedPane = nullptr;

Pane& PlainPane() {
    return *plainPane;
}

Pane& SkinnedPane() {
    return *skinnedPane;
}

void FullRepaint(benchmark::State& state, Pane& (*pane)()) {
    Pane& p = pane();
    for (auto _ : state) {
        p.Repaint();
    }
}

void InsertAtTop(benchmark::State& state, Pane& (*pane)()) {
    Pane& p = pane();
    for (auto _ : state) {
        p.InsertAtTop();
    }
}

BENCHMARK_CAPTURE(FullRepaint, plain, &PlainPane)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullRepaint, skinned, &SkinnedPane)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InsertAtTop, plain, &PlainPane)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InsertAtTop, skinned, &SkinnedPane)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration (microseconds) for the ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto plain = std::make_unique<Pane>(std::make_unique<CListCtrl>());
    auto skinned = std::make_unique<Pane>(std::make_unique<CMyLsitCtrl>());
    plainPane = plain.get();
    skinnedPane = skinned.get();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto time = [&](const std::string& name) {
        const auto found = collector.microseconds.find(name);
        return found == collector.microseconds.end() ? 0.0 : found->second;
    };
    auto ratio = [&](const std::string& subject, const std::string& reference) {
        const double base = time(reference);
        return base > 0 ? time(subject) / base : 0.0;
    };
    std::printf("\nCMyLsitCtrl of %d alarm rows against a plain CListCtrl with the same rows:\n",
                kRows);
    std::printf("  full repaint: %.1f us, %.2f x the plain list\n", time("FullRepaint/skinned"),
                ratio("FullRepaint/skinned", "FullRepaint/plain"));
    std::printf(
        "  one alarm inserted at the top, then the repaint: %.1f us, %.2f x the plain list\n",
        time("InsertAtTop/skinned"), ratio("InsertAtTop/skinned", "InsertAtTop/plain"));
    skinned.reset();
    plain.reset();
    benchmark::Shutdown();
    return 0;
}

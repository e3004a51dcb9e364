#include "core/SelectedWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs first in this program: nothing has touched the instance yet.
TEST(SelectedWindow, HoldsZeroUntilResetThenNone) {
    EXPECT_EQ(GetSelectedWindow().GetIndex(), 0);
    EXPECT_TRUE(GetSelectedWindow().Reset());
    EXPECT_EQ(GetSelectedWindow().GetIndex(), CSelectedWindow::kNone);
    EXPECT_EQ(&GetSelectedWindow().SetIndex(131), &GetSelectedWindow());
    EXPECT_EQ(GetSelectedWindow().GetIndex(), 131);
    GetSelectedWindow().SetIndex(500);  // stored unchecked
    EXPECT_EQ(GetSelectedWindow().GetIndex(), 500);
    GetSelectedWindow().Release();
    EXPECT_EQ(GetSelectedWindow().GetIndex(), 500);
}

// Two writers (the UI thread and the live worker's thread) and a reader: the reader only
// ever sees an index one of them wrote.
TEST(SelectedWindow, ReadersSeeOneOfTheWrittenIndexes) {
    CSelectedWindow& selected = GetSelectedWindow();
    selected.SetIndex(0);
    constexpr int kRounds = 20000;
    std::atomic<bool> go{false};
    auto writer = [&](int first) {
        while (!go) {
        }
        for (int round = 0; round < kRounds; ++round) {
            selected.SetIndex(first + 2 * (round % 60));
        }
    };
    std::thread even(writer, 0);
    std::thread odd(writer, 1);
    std::vector<int> seen;
    go = true;
    for (int round = 0; round < kRounds; ++round) {
        const int index = selected.GetIndex();
        if (index < 0 || index >= 120) {
            seen.push_back(index);
        }
    }
    even.join();
    odd.join();
    EXPECT_TRUE(seen.empty()) << seen.front();
    // The last index written by either writer.
    const int lastEven = 2 * ((kRounds - 1) % 60);
    const int last = selected.GetIndex();
    EXPECT_TRUE(last == lastEven || last == lastEven + 1) << last;
}

}  // namespace

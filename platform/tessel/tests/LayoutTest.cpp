/*
 * Checks the layout functions by what they report: port records, hit tests and stream bindings.
 * The functions take no handle, so their state is shared between tests; the fixture therefore sets
 * up 128 ports and a display area before each of its tests and cleans up afterwards. A test
 * typically chooses a split mode, then reads the records back or asks which port a pixel belongs
 * to.
 */
#include "tessel/Layout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The highest count LAYOUT_Init is expected to accept; the lifecycle test checks that 129 is
// refused.
constexpr int kPorts = 128;

struct SplitCase {
    SplitModeCode code;
    int windows;
};

// Every split code the program uses, with the windows per page it names.
constexpr std::array<SplitCase, 13> kSplitCases{{{0x10000, 1},
                                                 {0x20000, 4},
                                                 {0x40000, 3},
                                                 {0x40001, 6},
                                                 {0x80000, 6},
                                                 {0x80001, 9},
                                                 {0x100000, 8},
                                                 {0x100001, 13},
                                                 {0x100002, 16},
                                                 {0x400004, 25},
                                                 {0x800003, 36},
                                                 {0x1000000, 49},
                                                 {0x2000000, 64}}};

// The buffer has room for 132 records, more than the 128 ports, so the size of the result shows
// the port count and not the capacity.
std::vector<_display_port> Layout() {
    std::vector<_display_port> ports(132);
    const int count = LAYOUT_GetLayoutInfo(ports.data(), static_cast<int>(ports.size()));
    // A zero or negative count gives an empty vector instead of a huge size after the cast.
    ports.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    return ports;
}

// Ports outside the current page still have a record, so a port counts as shown when its rectangle
// has both a width and a height. The result keeps record order, which lets the tests compare it
// with a rising list.
std::vector<int> ShownPorts() {
    std::vector<int> shown;
    for (const _display_port& port : Layout()) {
        if (port.width > 0 && port.height > 0) {
            shown.push_back(port.portIndex);
        }
    }
    return shown;
}

// The right and bottom edges are exclusive: a port at left 100 with width 50 holds x from 100 to
// 149.
bool Inside(const _display_port& p, int x, int y) {
    return x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
}

class LayoutTest : public ::testing::Test {
protected:
    // The area covers x 100 to 499 and y 50 to 349. A failed ASSERT here keeps the test body from
    // running without ports.
    void SetUp() override {
        ASSERT_TRUE(LAYOUT_Init(kPorts));
        LAYOUT_SetDisplayArea(100, 50, 400, 300);
    }
    void TearDown() override { LAYOUT_Cleanup(); }
};

TEST_F(LayoutTest, EverySplitModeShowsTheWindowsItNames) {
    for (const SplitCase& split : kSplitCases) {
        LAYOUT_SetSplitMode(split.code, true, 0);
        std::vector<int> expected;
        for (int i = 0; i < split.windows; ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(ShownPorts(), expected) << std::hex << split.code;
    }
}

TEST_F(LayoutTest, UnknownSplitCodeShowsOneWindow) {
    // The page has one window, so going back to the start of its page leaves window 7 as the
    // first.
    LAYOUT_SetSplitMode(0x12345, true, 7);
    EXPECT_EQ(ShownPorts(), std::vector<int>{7});
}

TEST_F(LayoutTest, RecordIDescribesPortI) {
    LAYOUT_SetSplitMode(0x100002, true, 0);
    const std::vector<_display_port> ports = Layout();
    ASSERT_EQ(ports.size(), static_cast<std::size_t>(kPorts));
    for (int i = 0; i < kPorts; ++i) {
        EXPECT_EQ(ports[static_cast<std::size_t>(i)].portIndex, i);
        EXPECT_EQ(ports[static_cast<std::size_t>(i)].layer, 0);
    }
}

// Every pixel of the area belongs to exactly one shown window: the window's own
// rectangle or the frame around it where its border goes; the rectangles never overlap.
TEST_F(LayoutTest, PortsTileTheAreaWithoutOverlap) {
    // No grid from 2 to 8 divides 157 evenly, and of these only 7 divides 203, so rounding of the
    // cell sizes is exercised in every mode with more than one window.
    constexpr int kLeft = 7, kTop = 3, kWidth = 203, kHeight = 157;  // uneven cell sizes
    LAYOUT_SetDisplayArea(kLeft, kTop, kWidth, kHeight);
    for (const SplitCase& split : kSplitCases) {
        SCOPED_TRACE(testing::Message() << std::hex << split.code);
        LAYOUT_SetSplitMode(split.code, true, 0);
        const std::vector<_display_port> ports = Layout();
        std::vector<int> hitsPerPort(kPorts, 0);
        for (int y = kTop; y < kTop + kHeight; ++y) {
            for (int x = kLeft; x < kLeft + kWidth; ++x) {
                const int hit = LAYOUT_GetHitPort(static_cast<std::uint16_t>(x),
                                                  static_cast<std::uint16_t>(y), nullptr);
                ASSERT_GE(hit, 0) << x << "," << y;
                ASSERT_LT(hit, split.windows);
                const _display_port& port = ports[static_cast<std::size_t>(hit)];
                // The frame: one pixel left and above, two right and below.
                ASSERT_TRUE(x >= port.left - 1 && x < port.left + port.width + 2 &&
                            y >= port.top - 1 && y < port.top + port.height + 2)
                    << x << "," << y << " port " << hit;
                ++hitsPerPort[static_cast<std::size_t>(hit)];
                // Counts the ports whose own rectangle holds the pixel. Zero is allowed, because a
                // frame pixel still hits a port without lying inside its rectangle; with one
                // owner, the hit test must name that owner.
                int owners = 0;
                for (int i = 0; i < split.windows; ++i) {
                    owners += Inside(ports[static_cast<std::size_t>(i)], x, y) ? 1 : 0;
                }
                ASSERT_LE(owners, 1) << x << "," << y;
                if (owners == 1) {
                    ASSERT_TRUE(Inside(port, x, y));
                }
            }
        }
        for (int i = 0; i < split.windows; ++i) {
            const _display_port& port = ports[static_cast<std::size_t>(i)];
            // The frame adds 1 + 2 pixels in each direction. Since each hit was already found to
            // lie within the framed rectangle, an equal count proves that every pixel of that
            // rectangle hits this port. A framed cell of 200 x 150 thus means a port of 197 x 147.
            EXPECT_EQ(hitsPerPort[static_cast<std::size_t>(i)],
                      (port.width + 3) * (port.height + 3))
                << "port " << i;
        }
    }
}

TEST_F(LayoutTest, HitTestAtCornersAndEdges) {
    LAYOUT_SetSplitMode(0x20000, true, 0);  // 2 x 2 over (100, 50) 400 x 300
    struct HitCase {
        int x, y, port;
    };
    // Each cell is 200 x 150, so the second column starts at x = 300 and the second row at y =
    // 200. The area ends before x = 500 and y = 350, which makes those coordinates misses.
    const HitCase cases[] = {
        {100, 50, 0},  {499, 50, 1},  {100, 349, 2}, {499, 349, 3},  // area corners
        {299, 50, 0},  {300, 50, 1},  {100, 199, 0}, {100, 200, 2},  // cell edges
        {299, 199, 0}, {300, 200, 3},                                // centre
        {99, 50, -1},  {100, 49, -1}, {500, 50, -1}, {100, 350, -1}, {0, 0, -1},
    };
    for (const HitCase& c : cases) {
        _display_port record{};
        // 999 is no valid port index, so a write to the record on a miss would be noticed.
        record.portIndex = 999;
        const int hit = LAYOUT_GetHitPort(static_cast<std::uint16_t>(c.x),
                                          static_cast<std::uint16_t>(c.y), &record);
        EXPECT_EQ(hit, c.port) << c.x << "," << c.y;
        if (c.port >= 0) {
            EXPECT_EQ(record.portIndex, c.port);
            EXPECT_GT(record.width, 0);
        } else {
            EXPECT_EQ(record.portIndex, 999) << "a miss leaves the record alone";
        }
    }
}

TEST_F(LayoutTest, FirstWindowStartsThePage) {
    struct PageCase {
        SplitModeCode code;
        bool flag;
        std::uint32_t first;
        int expectedFirst;
        int expectedCount;
    };
    // With the flag set, the first window is rounded down to a multiple of the page size: 20 / 16
    // = 1, so the page starts at 16. Without it the page starts at the given window and ends at
    // the last port: from 126, six windows are asked for but just 126 and 127 exist.
    const PageCase cases[] = {
        {0x100002, false, 20, 20, 16},  // exactly from the given window
        {0x100002, true, 20, 16, 16},   // back to the start of its page
        {0x10000, false, 77, 77, 1},    // one-window view of window 77
        {0x80000, false, 126, 126, 2},  // only two windows left on the last page
        {0x20000, false, 130, 0, 4},    // beyond the ports: from window 0
        {0x2000000, true, 64, 64, 64},
    };
    for (const PageCase& c : cases) {
        LAYOUT_SetSplitMode(c.code, c.flag, c.first);
        const std::vector<int> shown = ShownPorts();
        // This must be a fatal check, since front() and back() below need a list that is not
        // empty.
        ASSERT_EQ(static_cast<int>(shown.size()), c.expectedCount) << std::hex << c.code;
        EXPECT_EQ(shown.front(), c.expectedFirst);
        EXPECT_EQ(shown.back(), c.expectedFirst + c.expectedCount - 1);
        // The first window of the page is the top-left one.
        EXPECT_EQ(LAYOUT_GetHitPort(100, 50, nullptr), c.expectedFirst);
    }
}

// Cells are 100 x 75 here, so the large tile spans x 200 to 399 and y 125 to 274, and the point
// (300, 200) lies in it. Four tiles of the first row and one of the second come before it, hence
// number 5.
TEST_F(LayoutTest, LargeTileOfThirteenWindowsIsInTheCentre) {
    LAYOUT_SetSplitMode(0x100001, true, 0);
    const std::vector<_display_port> ports = Layout();
    int largest = 0;
    for (int i = 1; i < 13; ++i) {
        if (ports[static_cast<std::size_t>(i)].width >
            ports[static_cast<std::size_t>(largest)].width) {
            largest = i;
        }
    }
    EXPECT_EQ(largest, 5);
    EXPECT_EQ(LAYOUT_GetHitPort(300, 200, nullptr), 5);
}

// The arguments are port, device, channel and stream. Ports 1 and 9 share one source, port 2
// differs from them in the channel, and port 3 uses channel -1, which reads back as 0xFFFF. A
// stream of 0 in a record marks a port with no binding.
TEST_F(LayoutTest, BindUnbindAndUnbindBySource) {
    LAYOUT_SetSplitMode(0x20000, true, 0);
    EXPECT_EQ(LAYOUT_BindPortVideoStream(1, 7, 2, 1), 0);
    EXPECT_EQ(LAYOUT_BindPortVideoStream(9, 7, 2, 1), 0);  // a port not shown keeps it too
    EXPECT_EQ(LAYOUT_BindPortVideoStream(2, 7, 3, 1), 0);
    EXPECT_EQ(LAYOUT_BindPortVideoStream(3, 8, -1, 2), 0);
    EXPECT_EQ(LAYOUT_BindPortVideoStream(kPorts, 7, 2, 1), -1);

    std::vector<_display_port> ports = Layout();
    EXPECT_EQ(ports[1].deviceId, 7u);
    EXPECT_EQ(ports[1].channel, 2);
    EXPECT_EQ(ports[1].stream, 1);
    EXPECT_EQ(ports[3].channel, 0xFFFF);
    EXPECT_EQ(ports[0].stream, 0);

    // Bindings survive a split change.
    LAYOUT_SetSplitMode(0x100002, true, 0);
    EXPECT_EQ(Layout()[2].channel, 3);

    // One call must clear both ports bound to this source, 1 and 9, while port 2 stays because its
    // channel is 3.
    LAYOUT_UnbindVideoStream(7, 2, 1);
    ports = Layout();
    EXPECT_EQ(ports[1].stream, 0);
    EXPECT_EQ(ports[1].deviceId, 0u);
    EXPECT_EQ(ports[9].stream, 0);
    EXPECT_EQ(ports[2].stream, 1) << "another channel of the device stays";

    // The channel is given as -1, as it was at binding, and must match the stored 0xFFFF.
    LAYOUT_UnbindVideoStream(8, -1, 2);
    EXPECT_EQ(Layout()[3].stream, 0);

    LAYOUT_UnbindPort(2);
    EXPECT_EQ(Layout()[2].stream, 0);
    LAYOUT_UnbindPort(kPorts);  // out of range: nothing happens
}

// Both ports are cleared before either is bound again, so this checks that an unbind leaves
// nothing behind that disturbs the crosswise binding.
TEST_F(LayoutTest, SwapOfTwoWindowsByUnbindAndBind) {
    LAYOUT_SetSplitMode(0x20000, true, 0);
    LAYOUT_BindPortVideoStream(0, 5, 1, 1);
    LAYOUT_BindPortVideoStream(3, 6, 4, 1);
    LAYOUT_UnbindPort(0);
    LAYOUT_UnbindPort(3);
    LAYOUT_BindPortVideoStream(0, 6, 4, 1);
    LAYOUT_BindPortVideoStream(3, 5, 1, 1);
    const std::vector<_display_port> ports = Layout();
    EXPECT_EQ(ports[0].deviceId, 6u);
    EXPECT_EQ(ports[3].deviceId, 5u);
    EXPECT_EQ(ports[3].channel, 1);
}

// Does not use the fixture, because the first checks need the state before LAYOUT_Init. The
// leading cleanup makes that state independent of tests that ran earlier.
TEST(LayoutLifecycle, PortCountAndCapacityBoundTheRecords) {
    LAYOUT_Cleanup();
    _display_port ports[132];
    EXPECT_EQ(LAYOUT_GetLayoutInfo(ports, 132), 0);
    EXPECT_EQ(LAYOUT_GetHitPort(0, 0, nullptr), -1);
    EXPECT_EQ(LAYOUT_BindPortVideoStream(0, 1, 1, 1), -1);

    EXPECT_FALSE(LAYOUT_Init(0));
    EXPECT_FALSE(LAYOUT_Init(129));
    ASSERT_TRUE(LAYOUT_Init(128));
    EXPECT_EQ(LAYOUT_GetLayoutInfo(ports, 132), 128);
    // The number of records is the smaller of port count and capacity; a null buffer gives 0
    // whatever the capacity says.
    EXPECT_EQ(LAYOUT_GetLayoutInfo(ports, 10), 10);
    EXPECT_EQ(LAYOUT_GetLayoutInfo(ports, 0), 0);
    EXPECT_EQ(LAYOUT_GetLayoutInfo(nullptr, 132), 0);

    // No display area yet: nothing is shown and nothing is hit.
    LAYOUT_SetSplitMode(0x20000, true, 0);
    EXPECT_EQ(LAYOUT_GetHitPort(0, 0, nullptr), -1);
    LAYOUT_Cleanup();
}

}  // namespace

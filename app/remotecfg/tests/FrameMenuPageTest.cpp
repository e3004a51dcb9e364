// The recorder menu page: its labels lead to their pages, and entries a recorder has not are
// hidden with their rows closed up.

#include <gtest/gtest.h>

#include <map>

#include "remotecfg/testing/FrameFixture.h"
#include "winui/testkit/Input.h"

using remotecfg_test::FrameFixture;
using K = RecorderPageKind;

namespace {

// Starts sessions with recorders of different type codes and looks at which entries of the menu
// page show, where they stand and which pages they open. Each Session call adds a new recorder and
// double-clicks it, and the frame's single menu page is laid out again for that type. Places
// records the positions of the entries that can move, so one layout can be compared with another.
// The click tests return to the menu through OnCrumbRoot before each entry, because opening a page
// hides it.
class FrameMenuPage : public FrameFixture {
protected:
    void Session(std::uint8_t deviceTypeCode) {
        devsim::RecorderOptions options;
        options.deviceTypeCode = deviceTypeCode;
        std::int32_t id = AddRecorder("dvr" + std::to_string(++recorders_), options);
        DoubleClickDevice(id);
        ASSERT_EQ(frame_->SessionDeviceId(), id);
    }
    HWND Menu() { return frame_->MenuPage().m_hWnd; }
    // IsWindowVisible is also false when a parent is hidden, so the answer is about the entry only
    // while the menu page itself is on screen.
    bool Shown(UINT id) { return ::IsWindowVisible(::GetDlgItem(Menu(), static_cast<int>(id))); }
    // Positions are relative to the menu page, so they stay comparable when the frame stands
    // elsewhere.
    CPoint Place(UINT id) {
        CRect rect;
        ::GetWindowRect(::GetDlgItem(Menu(), static_cast<int>(id)), &rect);
        ::ScreenToClient(Menu(), reinterpret_cast<POINT*>(&rect));
        return rect.TopLeft();
    }
    std::map<UINT, CPoint> Places() {
        std::map<UINT, CPoint> places;
        for (UINT id : {1148u, 1149u, 1150u, 1152u, 1640u, 1158u, 1157u, 1159u}) {
            places[id] = Place(id);
        }
        return places;
    }
    int recorders_ = 0;
};

}  // namespace

TEST_F(FrameMenuPage, RecordersWithoutSensorsHideTheirEntriesAndCloseTheRows) {
    Session(1);
    // The layout of type 1 is the reference for all later comparisons.
    const std::map<UINT, CPoint> plain = Places();
    EXPECT_TRUE(Shown(1784) && Shown(1148) && Shown(1640));
    // These are hidden even on type 1, where no rows are closed up.
    for (UINT hidden : {1156u, 1146u, 1144u, 1163u, 1153u, 1128u, 1129u, 1147u}) {
        EXPECT_FALSE(Shown(hidden)) << hidden;
    }

    Session(104);
    EXPECT_FALSE(Shown(1784));
    EXPECT_FALSE(Shown(1148));
    EXPECT_FALSE(Shown(1640));
    std::map<UINT, CPoint> closed = Places();
    // With 1148 hidden, 1149 moves to its place and the entries below follow one step. The same
    // happens after 1640, where 1158, 1157 and 1159 each take the place before them.
    EXPECT_EQ(closed[1149], plain.at(1148));
    EXPECT_EQ(closed[1150], plain.at(1149));
    EXPECT_EQ(closed[1152], plain.at(1150));
    EXPECT_EQ(closed[1158], plain.at(1640));
    EXPECT_EQ(closed[1157], plain.at(1158));
    EXPECT_EQ(closed[1159], plain.at(1157));

    // Another such recorder moves nothing further; type 12 keeps its Snap entry.
    Session(12);
    EXPECT_TRUE(Shown(1784));
    EXPECT_FALSE(Shown(1148));
    // The positions equal those of type 104. Moving the rows from where they stood, not from the
    // reference layout, would have shifted them twice.
    EXPECT_EQ(Places(), closed);

    Session(1);
    EXPECT_TRUE(Shown(1784) && Shown(1148) && Shown(1640));
    // A recorder with all the entries gets the original positions back, so closing the rows is
    // undone.
    EXPECT_EQ(Places(), plain);
}

TEST_F(FrameMenuPage, ALabelClickOpensItsPage) {
    Session(1);
    struct Case {
        UINT label;
        K page;
    };
    for (const Case& c : {Case{1159, K::NetworkStatus}, Case{1140, K::RecordBasic},
                          Case{1130, K::System}, Case{1665, K::ImportExport}}) {
        SCOPED_TRACE(c.label);
        frame_->OnCrumbRoot();
        ASSERT_TRUE(frame_->MenuPage().IsWindowVisible());
        EXPECT_TRUE(winui::test::Click(Menu(), static_cast<int>(c.label)));
        // Messages the click has left in the queue are handled before visibility is checked.
        winui::test::Pump();
        EXPECT_TRUE(Visible(c.page));
        EXPECT_FALSE(frame_->MenuPage().IsWindowVisible());
    }
}

TEST_F(FrameMenuPage, HeadingsForwardTheFirstLabelOfTheirRow) {
    Session(1);
    struct Case {
        UINT heading;
        K page;
    };
    const Case cases[] = {
        {1129, K::System},       {1142, K::MainMonitor},   {1139, K::RecordBasic},
        {1125, K::ChannelBasic}, {1147, K::SensorAlarm},   {1154, K::NetworkBasic},
        {1160, K::PtzSerial},    {1162, K::AccountConfig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        frame_->OnCrumbRoot();
        // The command goes straight to the menu page, as 1129 and 1147 are hidden on type 1 and so
        // cannot be clicked on screen.
        frame_->MenuPage().SendMessage(WM_COMMAND, MAKEWPARAM(c.heading, STN_CLICKED), 0);
        winui::test::Pump();
        EXPECT_TRUE(Visible(c.page));
    }
    // The video parameters label leads nowhere.
    frame_->OnCrumbRoot();
    frame_->MenuPage().SendMessage(WM_COMMAND, MAKEWPARAM(1128, STN_CLICKED), 0);
    EXPECT_TRUE(frame_->MenuPage().IsWindowVisible());
}

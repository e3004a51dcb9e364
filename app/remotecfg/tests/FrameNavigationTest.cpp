// The recorder page switches of the frame over stand-in pages.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "remotecfg/RecorderNavigation.h"
#include "remotecfg/testing/FrameFixture.h"
#include "winui/testkit/Input.h"

using remotecfg_test::FrameFixture;
using K = RecorderPageKind;

namespace {

// Sends the frame the commands of its menu, crumbs and popups and checks which page is shown, what
// was called on it and what the crumbs say. The expected rows come from NavigationRows, the table
// that ties labels, popup commands, categories and pages together. Stub pages record their calls,
// so a test clears them just before the step it is about. VisiblePages compares the whole set of
// shown pages, which catches an old page left open as well as a wrong new one. A session has to be
// open before the commands are sent.
class FrameNavigation : public FrameFixture {
protected:
    std::int32_t Session(std::uint8_t deviceTypeCode = 10) {
        devsim::RecorderOptions options;
        options.deviceTypeCode = deviceTypeCode;
        // The counter gives each recorder a new name, so one test can open several sessions.
        std::int32_t id = AddRecorder("dvr" + std::to_string(++recorders_), options);
        DoubleClickDevice(id);
        EXPECT_EQ(frame_->SessionDeviceId(), id);
        return id;
    }
    std::set<K> VisiblePages() {
        std::set<K> shown;
        for (int i = 0; i < kRecorderPageKindCount; ++i) {
            if (Visible(static_cast<K>(i))) {
                shown.insert(static_cast<K>(i));
            }
        }
        return shown;
    }
    void ClearCalls() {
        for (int i = 0; i < kRecorderPageKindCount; ++i) {
            // A kind for which there is no stub is passed over.
            if (CStubRecorderPage* stub = Stub(static_cast<K>(i)); stub != nullptr) {
                stub->ClearCalls();
            }
        }
    }
    int recorders_ = 0;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(FrameNavigation, EveryRowCreatesItsPageOnceAndLoadsItEachTime) {
    std::int32_t dvr = Session(10);
    const std::string target = "SetRecorderTarget(" + std::to_string(dvr) + ",picker)";
    // The calls each row makes on its page, when they are not a plain LoadPage.
    const std::map<NavRow, Calls> extra = {
        {NavRow::RecordBitrate, {"LoadPage(0)", "SelectStream(0)"}},
        {NavRow::SubStream, {"SetDeviceType(10)", "LoadPage(1)", "SelectStream(1)"}},
        {NavRow::Motion, {"SetRestoreFlag(0)", "LoadPage"}},
        {NavRow::VideoLoss, {"SetDeviceType(10)", "LoadPage"}},
        {NavRow::ChangePassword, {}},
        {NavRow::ImportExport, {}},
        {NavRow::Upgrade, {target}},
    };
    // Kept by page and not by row, so rows that share a page must also find the same window.
    std::map<K, HWND> created;
    for (int round = 0; round < 2; ++round) {
        for (const NavigationRow& row : NavigationRows()) {
            SCOPED_TRACE(testing::Message() << "row " << static_cast<int>(row.row) << " label "
                                            << row.menuLabel << " round " << round);
            // Leave any prompting page first, so that each row starts from the menu page.
            Command(1122);
            // Comes after the return to the menu, because leaving a page may add a
            // PromptSaveIfChanged call to it.
            ClearCalls();
            Command(row.menuLabel);
            CStubRecorderPage* page = Stub(row.page);
            ASSERT_NE(page, nullptr);
            auto found = extra.find(row.row);
            // A row missing from the map expects one plain LoadPage, while a row with an empty
            // list must cause no call at all.
            EXPECT_EQ(page->Calls(), found != extra.end() ? found->second : Calls{"LoadPage"});
            ASSERT_NE(page->m_hWnd, nullptr);
            // emplace leaves an existing entry alone, so from the second visit on the first handle
            // is compared with the present one.
            if (auto [it, inserted] = created.emplace(row.page, page->m_hWnd); !inserted) {
                EXPECT_EQ(it->second, page->m_hWnd) << "created once";
            }
            CRect place;
            page->GetWindowRect(&place);
            frame_->ScreenToClient(&place);
            // Measured in the frame's client area, so it holds wherever the frame stands.
            EXPECT_EQ(place.TopLeft(), CPoint(340, 40));
            EXPECT_EQ(VisiblePages(), std::set<K>{row.page});
            EXPECT_FALSE(frame_->MenuPage().IsWindowVisible());
            // Rows with category 0 are left out of the crumb checks.
            if (row.category != 0) {
                EXPECT_EQ(frame_->Category(), row.category);
                EXPECT_EQ(frame_->PageIndex(), row.pageIndex);
                // A row's own category text wins when it has one; 0 means the text of its category
                // is used.
                int categoryText = row.categoryTextId != 0 ? row.categoryTextId
                                                           : FindCategory(row.category)->textId;
                EXPECT_EQ(CrumbText(1123), Lang(categoryText));
                EXPECT_EQ(CrumbText(1133), Lang(row.pageTextId));
            }
            // Every popup command of the row leads to the same page.
            for (UINT command : row.commands) {
                // A 0 in the command list is an empty slot.
                if (command == 0) {
                    continue;
                }
                Command(command);
                EXPECT_EQ(VisiblePages(), std::set<K>{row.page}) << "command " << command;
            }
        }
    }
}

TEST_F(FrameNavigation, ARefusingMainOutputPageStopsTheSwitch) {
    Session();
    Command(1171);
    ASSERT_TRUE(Visible(K::MainMonitor));
    Stub(K::MainMonitor)->SetPromptAnswer(false);
    Stub(K::MainMonitor)->ClearCalls();
    Command(32864);  // Basic in the category popup
    // The question is the only call: the page is neither reloaded nor hidden when it refuses.
    EXPECT_EQ(Stub(K::MainMonitor)->Calls(), Calls{"PromptSaveIfChanged"});
    EXPECT_TRUE(Visible(K::MainMonitor));
    EXPECT_FALSE(Visible(K::System));
    // The crumbs must not move ahead of the switch, so the page label still names the page that
    // stayed.
    EXPECT_EQ(CrumbText(1133), Lang(574));

    Stub(K::MainMonitor)->SetPromptAnswer(true);
    Command(32864);
    // The same command goes through once the page agrees, so the refusal has left nothing blocked.
    EXPECT_EQ(VisiblePages(), std::set<K>{K::System});
}

TEST_F(FrameNavigation, AlarmPagesAreAskedBeforeTheyAreHidden) {
    Session();
    Command(1148);
    ASSERT_TRUE(Visible(K::SensorAlarm));
    Stub(K::SensorAlarm)->ClearCalls();
    Command(1665);  // Import/Export
    // Asked once and not reloaded; the default answer lets the switch go on.
    EXPECT_EQ(Stub(K::SensorAlarm)->Calls(), Calls{"PromptSaveIfChanged"});
    EXPECT_EQ(VisiblePages(), std::set<K>{K::ImportExport});
    // Import/Export shows its own page label, with both crumbs changed from the alarm texts.
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(frame_->m_hWnd, 1133)));
    EXPECT_EQ(CrumbText(1123), Lang(443));
    EXPECT_EQ(CrumbText(1133), Lang(279));

    // A hidden page is not asked.
    Stub(K::SensorAlarm)->ClearCalls();
    Command(1149);
    // The sensor page was left for Import/Export above, so its edits were settled then and a
    // second question would be out of place.
    EXPECT_TRUE(Stub(K::SensorAlarm)->Calls().empty());
}

TEST_F(FrameNavigation, BreadcrumbLabelsLeadBack) {
    Session();
    Command(1138);  // Record Bitrate
    Stub(K::CodeConfig)->ClearCalls();
    // The page label runs the current row again, with its full sequence of calls and not only a
    // LoadPage.
    Command(1133);
    EXPECT_EQ(Stub(K::CodeConfig)->Calls(), (Calls{"LoadPage(0)", "SelectStream(0)"}));
    // The category label leads to the first page of the category, here from Record Bitrate to
    // Record Basic.
    Command(1123);
    EXPECT_EQ(VisiblePages(), std::set<K>{K::RecordBasic});
    Command(1122);
    EXPECT_TRUE(VisiblePages().empty());
    EXPECT_TRUE(frame_->MenuPage().IsWindowVisible());
    EXPECT_EQ(CrumbText(1133), Lang(413)) << "the root label leaves the crumbs";

    // The live display page has no way back through the page label.
    Command(1146);
    ASSERT_TRUE(Visible(K::LiveDisplay));
    Stub(K::LiveDisplay)->ClearCalls();
    Command(1133);
    EXPECT_TRUE(Stub(K::LiveDisplay)->Calls().empty());
}

TEST_F(FrameNavigation, SensorEntriesShowTheMotionPageOnSomeRecorders) {
    struct Case {
        std::uint8_t type;
        K page;
    };
    // Types 108 and 110 get the motion page; 107 and 111, just below and above them, keep the
    // sensor page.
    for (const Case& c : {Case{108, K::MotionAlarm}, Case{110, K::MotionAlarm},
                          Case{107, K::SensorAlarm}, Case{111, K::SensorAlarm}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Session(c.type);
        // Four ways to the same entry, from the menu page and from the popups. They have to agree,
        // or the page would depend on where the user clicked.
        for (UINT entry : {1148u, 1147u, 32802u, 32868u}) {
            Command(1122);
            Command(entry);
            EXPECT_EQ(VisiblePages(), std::set<K>{c.page}) << entry;
        }
        // The crumb has to make the same choice by type as the entries do.
        Command(1123);  // the Alarm crumb
        EXPECT_EQ(VisiblePages(), std::set<K>{c.page});
    }
}

TEST_F(FrameNavigation, PopupsListTheCategoryPages) {
    struct Case {
        std::uint8_t type;
        UINT pageLabel;
        std::vector<UINT> items;
    };
    const Case cases[] = {
        {10, 1140, {32794, 32879, 32973, 33038}},
        {104, 1140, {32794, 32879, 33038}},
        {10, 1127, {32876, 32880, 32835, 32882}},
        {10, 1164, {32887}},
        {10, 1665, {32956, 32993}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << " " << c.pageLabel);
        Session(c.type);
        Command(c.pageLabel);
        // Set before the command, because the popup opens while Command runs. Dismissing it leaves
        // the page as it is, so only the list is examined.
        shell.DismissMenu();
        Command(1136);
        const auto menus = shell.Menus();
        ASSERT_FALSE(menus.empty());
        std::vector<UINT> items;
        std::vector<std::string> captions;
        // The last recorded menu is the one just opened; earlier cases have left theirs before it.
        for (const auto& item : menus.back().items) {
            items.push_back(item.id);
            captions.push_back(item.text);
        }
        EXPECT_EQ(items, c.items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Each popup id must also belong to a navigation row, or choosing it would lead
            // nowhere.
            const NavigationRow* row = FindRowByCommand(items[i]);
            ASSERT_NE(row, nullptr);
            // Captions are the page texts of their rows, with 32993 as the one exception.
            EXPECT_EQ(captions[i], items[i] == 32993 ? std::string("升级") : Lang(row->pageTextId));
        }
    }

    // The category popup runs the first page of the chosen category.
    shell.ChooseMenuCommand(32869);
    // The session of the last case, type 10, is still open. Choosing 32869 in the popup counts as
    // if that command had been sent.
    Command(1135);
    EXPECT_EQ(VisiblePages(), std::set<K>{K::NetworkBasic});
    const auto menus = shell.Menus();
    ASSERT_FALSE(menus.empty());
    std::vector<std::string> captions;
    for (const auto& item : menus.back().items) {
        captions.push_back(item.text);
    }
    std::vector<std::string> expected;
    // The order matters too: the vectors are compared item by item from the top of the popup.
    for (int text : {416, 346, 420, 421, 425, 436, 439, 581, 443}) {
        expected.push_back(Lang(text));
    }
    EXPECT_EQ(captions, expected);
}

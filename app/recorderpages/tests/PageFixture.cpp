/*
 * Drives the remote configuration frame as an operator would, so that page tests can show a page,
 * change it and compare what reached the recorder, the cache and the log. A test first calls
 * OpenSession, which adds a simulated recorder and enters its session; recorder_ is null until
 * then. Navigation sends menu commands, and Page() then finds the current window by its
 * visibility. Boxes are scripted with ExpectBox before the action that raises them, and Settle
 * pumps the messages and fails the test if one did not come.
 */
#include "PageFixture.h"

#include "core/ADODB.h"
#include "core/LangTable.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/DateTimeDlg.h"
#include "recorderpages/RecorderPages.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

namespace pages_test {

namespace {

// The label of the frame's menu page that leads to each page kind the tests show.
struct MenuLabel {
    RecorderPageKind kind;
    UINT label;
};
// ShowPage can reach just the kinds listed here, and Page() looks for these before the three in
// its own list.
constexpr MenuLabel kMenuLabels[] = {
    {RecorderPageKind::System, 1130},
    {RecorderPageKind::DateTime, 1131},
    {RecorderPageKind::Dst, 1132},
    {RecorderPageKind::ChannelBasic, 1127},
    {RecorderPageKind::Schedule, 1141},
    {RecorderPageKind::RecordSnap, 1784},
    {RecorderPageKind::CoverSetup, 1151},
    {RecorderPageKind::RecordBasic, 1140},
    {RecorderPageKind::AlarmOut, 1153},
    {RecorderPageKind::PtzSerial, 1161},
    {RecorderPageKind::VideoLoss, 1150},
    {RecorderPageKind::SensorAlarm, 1148},
    {RecorderPageKind::OtherAlarm, 1152},
    {RecorderPageKind::EditAccount, 1164},
    {RecorderPageKind::AccountConfig, 1163},
    {RecorderPageKind::NetworkBasic, 1155},
    {RecorderPageKind::NetworkAdvance, 1156},
    {RecorderPageKind::NetworkStatus, 1159},
};

}  // namespace

void PageFixture::InstallPages() {
    InstallRecorderPages(*frame_);
    // The pages have to be installed before PageOf can find one; the test's own pages come last,
    // after the program's.
    PageOf<CDateTimeDlg>(RecorderPageKind::DateTime).SetDeviceManager(manager_.get());
    InstallTestPages();
}

devsim::RecorderServer& PageFixture::OpenSession(devsim::RecorderOptions options,
                                                 const std::string& name) {
    // Names are unique within a region.
    deviceId_ = AddRecorder(name + " " + std::to_string(recorderCount_), std::move(options));
    // The counter gives both the name suffix and the index of the new server: the first call makes
    // "dvr 0" and takes server 0. It goes up after both uses.
    recorder_ = &Server(recorderCount_++);
    ReloadSession();
    EXPECT_EQ(frame_->SessionDeviceId(), deviceId_);
    EXPECT_FALSE(frame_->IsSessionClosed());
    return *recorder_;
}

void PageFixture::ReloadSession() {
    DoubleClickDevice(deviceId_);
}

void PageFixture::CloseSession() {
    ::SetCursorPos(10, 300);
    frame_->ShowWindow(SW_HIDE);
    winui::test::Pump();
    frame_->ShowWindow(SW_SHOW);
    winui::test::Pump();
    EXPECT_TRUE(frame_->IsSessionClosed());
}

void PageFixture::ShowPage(const CRecorderPage& page) {
    for (const MenuLabel& entry : kMenuLabels) {
        // Pages are told apart by address, not by class. A page that is not a CRecorderPage casts
        // to null and so matches nothing.
        if (dynamic_cast<const CRecorderPage*>(&frame_->Page(entry.kind)) == &page) {
            Command(entry.label);
            return;
        }
    }
    ADD_FAILURE() << "no menu label leads to this page";
}

void PageFixture::OpenAlarmSchedule(int kind) {
    // An open schedule page is hidden first; otherwise the check after the request could not tell
    // a new showing from the old one.
    if (Visible(RecorderPageKind::AlarmSchedule)) {
        frame_->PageWindow(RecorderPageKind::AlarmSchedule).ShowWindow(SW_HIDE);
    }
    frame_->SendMessage(WM_RC_SHOW_ALARM_SCHEDULE, 0, kind);
    winui::test::Pump();
    if (Visible(RecorderPageKind::AlarmSchedule)) {
        return;
    }
    // A frame without the request yet: its page switch done here the same way.
    IRecorderPage& page = frame_->Page(RecorderPageKind::AlarmSchedule);
    CDialog& window = page.PageWindow();
    if (window.m_hWnd == nullptr) {
        ASSERT_TRUE(
            window.Create(RecorderPageTemplateId(RecorderPageKind::AlarmSchedule), frame_.get()));
    }
    window.SetWindowPos(nullptr, 340, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The kind is set before LoadPage, so that the page loads with that kind in place.
    page.SetScheduleKind(kind);
    page.LoadPage();
    window.ShowWindow(SW_SHOW);
    // Page() searches the menu pages first, so one left visible would be returned instead of the
    // schedule.
    for (const MenuLabel& entry : kMenuLabels) {
        if (Visible(entry.kind)) {
            frame_->PageWindow(entry.kind).ShowWindow(SW_HIDE);
        }
    }
    frame_->MenuPage().ShowWindow(SW_HIDE);
    winui::test::Pump();
}

void PageFixture::HidePage() {
    Command(1122);
}

HWND PageFixture::Page() {
    for (const MenuLabel& entry : kMenuLabels) {
        if (Visible(entry.kind)) {
            return frame_->PageWindow(entry.kind).m_hWnd;
        }
    }
    for (RecorderPageKind kind : {RecorderPageKind::AlarmSchedule, RecorderPageKind::DealAlarm,
                                  RecorderPageKind::EditAccountForm}) {
        if (Visible(kind)) {
            return frame_->PageWindow(kind).m_hWnd;
        }
    }
    return nullptr;
}

// Gives a copy, so a test can still compare it after the cache has changed; a null block from the
// frame gives an empty vector.
std::vector<std::uint8_t> PageFixture::Cached(std::uint32_t configId) const {
    int size = 0;
    const std::uint8_t* block = frame_->GetCurrentConfig(configId, &size);
    return block != nullptr ? std::vector<std::uint8_t>(block, block + size)
                            : std::vector<std::uint8_t>{};
}

std::vector<std::string> PageFixture::LogRows() const {
    std::vector<std::string> rows;
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(GetSysLogPath()))) {
        return rows;
    }
    std::shared_ptr<db::Recordset> records =
        database.OpenRecordset("select Log_Content from C_LOG_INFO order by rowid");
    for (; records != nullptr && !records->IsEOF(); records->MoveNext()) {
        std::string text;
        db::Error error;
        GetFieldText(*records, "Log_Content", &text, &error);
        rows.push_back(text);
    }
    return rows;
}

// Call this before the action that raises the box. A text without a line break is kept whole,
// since find then gives npos.
void PageFixture::ExpectBox(int index, int result) {
    std::string text = GetLangTable().GetLangText(index);
    // Up to the first line break, as the box shows it.
    text = text.substr(0, text.find('\r'));
    controls::test::AnswerWarning(modal, result, text);
}

void PageFixture::Settle() {
    winui::test::Pump();
    EXPECT_EQ(modal.Pending(), 0u) << "boxes expected but not shown";
    for (const std::string& problem : modal.Problems()) {
        ADD_FAILURE() << problem;
    }
    // Cleared so that a problem reported here does not fail the next Settle as well.
    modal.Clear();
}

}  // namespace pages_test

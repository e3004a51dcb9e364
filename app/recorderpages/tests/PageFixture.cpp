#include "PageFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/ADODB.h"
#include "core/AutoLogin.h"
#include "core/LangTable.h"
#include "corvane/Corvane.h"

namespace pages_test {

namespace {

// The frame's page origin less 30 pixels in x.
constexpr int kPageLeft = 340;
constexpr int kPageTop = 40;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

void PageFixture::SetUp() {
    UiTest::SetUp();
    ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
    CORVANE::CORVANE_Init();
    SetAutoLoginPauseMs(50);
    manager_ = std::make_unique<CDeviceManager>();
    ASSERT_TRUE(manager_->Load());
    region_ = manager_->AddRegion(0, "site");
    ASSERT_NE(region_, 0);
    std::string error;
    std::optional<winui::DialogTemplate> host = winui::ParseDialogTemplate(
        "1 DIALOGEX 0, 0, 860, 560\nSTYLE WS_POPUP\nBEGIN\nEND\n", &error);
    ASSERT_TRUE(host.has_value()) << error;
    hostTemplate_ = *host;
    ASSERT_TRUE(host_.CreateIndirect(&hostTemplate_, nullptr));
    host_.ShowWindow(SW_SHOW);
    frame_ = std::make_unique<CRemoteConfigTitle>();
    frame_->SetDeviceManager(manager_.get());
    ASSERT_TRUE(frame_->Create(CRemoteConfigTitle::IDD, &host_));
    frame_->MoveWindow(0, 0, 1280, 900);
    frame_->ShowWindow(SW_SHOW);
}

void PageFixture::TearDown() {
    for (CRecorderPage* page : created_) {
        if (page->GetSafeHwnd() != nullptr) {
            page->DestroyWindow();
        }
    }
    created_.clear();
    shown_ = nullptr;
    if (frame_ && frame_->GetSafeHwnd() != nullptr) {
        frame_->DestroyWindow();
    }
    frame_.reset();
    if (host_.GetSafeHwnd() != nullptr) {
        host_.DestroyWindow();
    }
    manager_->StopAutoLogin();
    manager_.reset();
    CORVANE::CORVANE_Cleanup();
    SetAutoLoginPauseMs(0);
    for (auto& recorder : recorders_) {
        recorder->Stop();
    }
    UiTest::TearDown();
}

std::int32_t PageFixture::LogIn(devsim::RecorderServer& recorder, const std::string& name) {
    // Names are unique within a region.
    const std::string unique = name + " " + std::to_string(recorders_.size());
    std::int32_t id = manager_->AddDevice(region_, unique.c_str(), "127.0.0.1", recorder.Port(),
                                          "admin", "admin", recorder.Model().TotalChannels(), 0);
    EXPECT_NE(id, 0);
    EXPECT_TRUE(manager_->StartAutoLogin());
    EXPECT_TRUE(WaitFor([&] { return manager_->GetLoginId(id) > 0; })) << name;
    return id;
}

devsim::RecorderServer& PageFixture::OpenSession(devsim::RecorderOptions options,
                                                 const std::string& name) {
    return SwitchToRecorder(std::move(options), name);
}

devsim::RecorderServer& PageFixture::SwitchToRecorder(devsim::RecorderOptions options,
                                                      const std::string& name) {
    auto recorder = std::make_unique<devsim::RecorderServer>(std::move(options));
    std::string error;
    EXPECT_TRUE(recorder->Start("127.0.0.1", 0, &error)) << error;
    recorder_ = recorder.get();
    recorders_.push_back(std::move(recorder));
    if (deviceId_ != 0) {
        manager_->ExitDvrConfig(deviceId_);
    }
    deviceId_ = LogIn(*recorder_, name);
    manager_->SetCurrentDeviceId(deviceId_);
    EXPECT_EQ(manager_->EnterDvrConfig(deviceId_), 1);
    frame_->LoadRecorderConfig(deviceId_);
    return *recorder_;
}

void PageFixture::ReloadSession() {
    frame_->LoadRecorderConfig(deviceId_);
}

void PageFixture::ShowPage(CRecorderPage& page) {
    if (page.GetSafeHwnd() == nullptr) {
        ASSERT_TRUE(page.Create(page.TemplateId(), frame_.get()));
        created_.push_back(&page);
    }
    page.SetWindowPos(nullptr, kPageLeft, kPageTop, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    page.LoadPage();
    page.ShowWindow(SW_SHOW);
    if (shown_ != nullptr && shown_ != &page) {
        shown_->ShowWindow(SW_HIDE);
    }
    shown_ = &page;
    winui::test::Pump();
}

void PageFixture::HidePage() {
    if (shown_ != nullptr) {
        shown_->ShowWindow(SW_HIDE);
        shown_ = nullptr;
    }
    winui::test::Pump();
}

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

void PageFixture::ExpectBox(int index, int result) {
    std::string text = GetLangTable().GetLangText(index);
    // The box shows the first line of a text with line breaks as it stands.
    text = text.substr(0, text.find('\r'));
    controls::test::AnswerWarning(modal, result, text);
}

void PageFixture::Settle() {
    winui::test::Pump();
    EXPECT_EQ(modal.Pending(), 0u) << "boxes expected but not shown";
    for (const std::string& problem : modal.Problems()) {
        ADD_FAILURE() << problem;
    }
    modal.Clear();
}

}  // namespace pages_test

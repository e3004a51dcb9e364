#pragma once

// The stand-in for a recorder page whose class is not built yet: an empty child page of that
// page's dialog id (its template when there is one, else a blank one) that records what the
// frame asks of it.

#include <string>
#include <vector>

#include "rcframe/RecorderPage.h"
#include "winui/DialogTemplate.h"

class CStubRecorderPage : public CDialog, public IRecorderPage {
public:
    explicit CStubRecorderPage(RecorderPageKind kind);

    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;

    CDialog& PageWindow() override { return *this; }
    void LoadPage() override { calls_.push_back("LoadPage"); }
    bool PromptSaveIfChanged() override;
    void SetDeviceType(std::uint8_t code) override;
    void LoadStream(int stream) override;
    void SelectStream(int stream) override;
    void SetRestoreFlag(int flag) override;
    void SetRecorderTarget(std::int32_t deviceId, CWnd* devicePicker) override;
    void SetScheduleKind(int kind) override;
    void SetConfigFrame(CWnd* frame) override;
    int SavePage() override;
    void FillUserList() override { calls_.push_back("FillUserList"); }
    void SetEditMode(int mode) override;
    bool LoadUser(std::uint8_t* table, int index) override;

    RecorderPageKind Kind() const { return kind_; }
    UINT TemplateId() const { return RecorderPageTemplateId(kind_); }
    // Every call the frame made, in order, as "Name" or "Name(argument)".
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // What PromptSaveIfChanged and LoadUser answer (true unless set).
    void SetPromptAnswer(bool answer) { promptAnswer_ = answer; }
    void SetLoadUserAnswer(bool answer) { loadUserAnswer_ = answer; }
    // What SavePage answers (1, saved, unless set).
    void SetSaveAnswer(int answer) { saveAnswer_ = answer; }
    CWnd* ConfigFrame() const { return configFrame_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    RecorderPageKind kind_;
    winui::DialogTemplate blank_;
    std::vector<std::string> calls_;
    bool promptAnswer_ = true;
    bool loadUserAnswer_ = true;
    int saveAnswer_ = 1;
    CWnd* configFrame_ = nullptr;
};

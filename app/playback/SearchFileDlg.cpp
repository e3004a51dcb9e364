/*
 * Lists found recordings and runs lock, unlock and delete on the checked ones. A row index is also
 * the index into items_, so the list and the records are filled together and in the same order. An
 * operation goes from the rights check through a plan and a question to the search worker, and
 * then repeats the kept search so that the rows match the new state. KeepSearchRequest must have
 * been given a request for that last step to happen.
 */
#include "playback/SearchFileDlg.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/WaitDlg.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "playback/ResultView.h"
#include "playback/ResultViewParts.h"
#include "playback/SearchRules.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

CSearchFileDlg::CSearchFileDlg(CWnd* parent) : CResultView(IDD, kListId, parent) {}

void CSearchFileDlg::DoDataExchange(CDataExchange* dx) {
    CResultView::DoDataExchange(dx);
    DDX_Control(dx, kAllId, allButton_);
    DDX_Control(dx, kInverseId, inverseButton_);
    DDX_Control(dx, kLockId, lockButton_);
    DDX_Control(dx, kUnlockId, unlockButton_);
    DDX_Control(dx, kDeleteId, deleteButton_);
}

BOOL CSearchFileDlg::OnInitDialog() {
    CResultView::OnInitDialog();
    SetUpList({402, 290, 376, 377, 403}, true);
    SetupViewButton(allButton_, 404);
    SetupViewButton(inverseButton_, 405);
    SetupViewButton(lockButton_, 407);
    SetupViewButton(unlockButton_, 408);
    SetupViewButton(deleteButton_, 406);
    ShowTotal(this, 0);
    LayoutControls();
    return TRUE;
}

void CSearchFileDlg::LayoutControls(std::int32_t, std::int32_t) {
    if (list_.m_hWnd == nullptr) {
        return;
    }
    // The last column absorbs the rounding of the division by 7. A width of 705 gives 0, 100, 100,
    // 200, 200 and 100.
    const CRect where = PlaceList([](int w) {
        return std::vector<int>{0, w / 7, w / 7, 2 * (w / 7), 2 * (w / 7), w - 6 * (w / 7) - 5};
    });
    // The buttons are 60 wide with a gap of 9, at x 2, 71, 140, 209 and 278. The step is made even
    // for a button that does not exist, so the others keep their places.
    int x = 2;
    for (int id : {kAllId, kInverseId, kLockId, kUnlockId, kDeleteId}) {
        if (CWnd* button = GetDlgItem(id)) {
            button->SetWindowPos(nullptr, x, where.bottom + 5, 60, 25, SWP_NOZORDER);
        }
        x += 69;
    }
}

void CSearchFileDlg::ClearList() {
    ++clears_;
    items_.clear();
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
    if (m_hWnd != nullptr) {
        ShowTotal(this, 0);
    }
}

void CSearchFileDlg::FillList(const RecordFileItem* items, std::int32_t count) {
    std::vector<RecordFileItem> records;
    if (items != nullptr && count > 0) {
        records.assign(items, items + count);
    }
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
    if (!records.empty()) {
        deviceId_ = records.front().deviceId;
    }
    // A camera answers in no particular order.
    if (!records.empty() && GetDeviceManager().GetDeviceType(deviceId_) != 0) {
        SortByChannelThenStart(records);
    }
    // The sorted records are kept before the rows are made, since RunOperation uses a row number
    // as an index into items_. They are kept even when there is no list window yet.
    items_ = records;
    if (list_.m_hWnd == nullptr) {
        return;
    }
    const std::string locked = Text(407);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const RecordFileItem& item = items_[i];
        const int row = list_.InsertItem(static_cast<int>(i), "");
        list_.SetItemText(row, 2, std::to_string(item.channel + 1).c_str());
        list_.SetItemText(row, 3, RecordTimeText(item.start).c_str());
        list_.SetItemText(row, 4, RecordTimeText(item.end).c_str());
        list_.SetItemText(row, 5, item.locked != 0 ? locked.c_str() : "");
        // Item data carries the start time as a number; GetSelectedFile takes it from here and
        // reads the end and the channel back from the columns.
        list_.SetItemData(row, item.start);
    }
    ShowTotal(this, static_cast<long>(items_.size()));
}

void CSearchFileDlg::KeepSearchRequest(const RecordSearchRequest* request, std::int32_t length) {
    keptRequest_.clear();
    if (request != nullptr && length > 0) {
        // The request is copied as raw bytes of the given length, so the caller may release its
        // own buffer. A null or empty request clears the kept one, which turns the refresh after
        // an operation off.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(request);
        keptRequest_.assign(bytes, bytes + length);
    }
}

// Select-all and invert stay visible, as they change nothing but the check marks. The view is
// redrawn to cover the places of hidden buttons.
void CSearchFileDlg::HideFileButtons(int hide) {
    for (int id : {kLockId, kUnlockId, kDeleteId}) {
        if (CWnd* button = GetDlgItem(id)) {
            button->ShowWindow(hide != 0 ? SW_HIDE : SW_SHOW);
        }
    }
    if (m_hWnd != nullptr) {
        Invalidate();
    }
}

std::int32_t CSearchFileDlg::GetSelectedFile(std::int32_t row, std::uint32_t* start,
                                             std::uint32_t* end, std::int32_t* channel) {
    // The outputs are written only after this test. Channels are shown from 1, so a row that reads
    // "3" gives channel 2.
    if (list_.m_hWnd == nullptr || row < 0 || row >= list_.GetItemCount()) {
        return 0;
    }
    *start = static_cast<std::uint32_t>(list_.GetItemData(row));
    *end = ParseRecordTimeText(std::string(list_.GetItemText(row, 4)));
    *channel = std::atoi(std::string(list_.GetItemText(row, 2)).c_str()) - 1;
    return deviceId_;
}

BOOL CSearchFileDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kAllId:
                for (int row = 0; row < list_.GetItemCount(); ++row) {
                    list_.SetCheck(row, TRUE);
                }
                return TRUE;
            case kInverseId:
                for (int row = 0; row < list_.GetItemCount(); ++row) {
                    // Each row is flipped on its own: checks of on, off, on become off, on, off.
                    list_.SetCheck(row, list_.GetCheck(row) ? FALSE : TRUE);
                }
                return TRUE;
            case kLockId:
                RunOperation(Operation::Lock);
                return TRUE;
            case kUnlockId:
                RunOperation(Operation::Unlock);
                return TRUE;
            case kDeleteId:
                RunOperation(Operation::Delete);
                return TRUE;
            default:
                break;
        }
    }
    return CResultView::OnCommand(wParam, lParam);
}

BOOL CSearchFileDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Playback from a row is the main window's.
    if (header != nullptr && header->idFrom == kListId && header->code == NM_DBLCLK &&
        GetParent() != nullptr) {
        *result = GetParent()->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    return CResultView::OnNotify(wParam, lParam, result);
}

// The order matters: the right is checked first, then the plan may refuse, then the user confirms,
// and only then does a request go to the worker. A return before that leaves the recordings, the
// list and the log unchanged.
void CSearchFileDlg::RunOperation(Operation operation) {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr || !services->CheckUserRight(USER_RIGHT_REMOTE_REPLAY, 893)) {
        return;
    }
    // Ties together what differs between the three operations: the rule set for the plan, the
    // question, the bus request and the log text.
    struct Texts {
        FileOperation plan;
        int question;
        std::int32_t busType;
        int log;
    };
    static constexpr Texts kLock{FileOperation::Lock, 822, BUS_FILE_LOCK, 910};
    static constexpr Texts kUnlock{FileOperation::Unlock, 825, BUS_FILE_UNLOCK, 911};
    static constexpr Texts kDelete{FileOperation::Delete, 828, BUS_FILE_DELETE, 909};
    const Texts& texts = operation == Operation::Lock     ? kLock
                         : operation == Operation::Unlock ? kUnlock
                                                          : kDelete;
    // Rows without a kept record are dropped here, which makes the later indexing of items_ with
    // the plan's rows possible.
    std::vector<int> checked;
    for (int row : CheckedRows(list_)) {
        if (static_cast<std::size_t>(row) < items_.size()) {
            checked.push_back(row);
        }
    }
    // One flag per record in the order of items_, so a checked row number finds its own lock state
    // in the plan.
    std::vector<bool> locked;
    for (const RecordFileItem& item : items_) {
        locked.push_back(item.locked != 0);
    }
    // A refusal is told in place of the question. Otherwise plan.rows names the records to send,
    // which need not be the same as the checked rows.
    const FileOperationPlan plan = PlanFileOperation(texts.plan, checked, locked);
    if (plan.refusalTextId != 0) {
        AskOverMainWindow(plan.refusalTextId);
        return;
    }
    if (!AskOverMainWindow(texts.question)) {
        return;
    }
    // The worker gets whole records laid end to end, with the length in bytes: three rows make 3 *
    // sizeof(RecordFileItem).
    std::vector<RecordFileItem> payload;
    payload.reserve(plan.rows.size());
    for (int row : plan.rows) {
        payload.push_back(items_[static_cast<std::size_t>(row)]);
    }
    // The answer is not examined: the refreshed list shows what the recorder now holds.
    AskWorker(MAILBOX_SEARCH, texts.busType, payload.data(),
              static_cast<std::int32_t>(payload.size() * sizeof(RecordFileItem)));
    // Without a kept request there is nothing to repeat, and the rows stay as they were before the
    // operation.
    if (!keptRequest_.empty()) {
        RefreshList();
    }
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_REMOTE_REPLAY, Text(texts.log)});
}

// Repeats the kept search under a wait box and refills the list from the answer. The check marks
// are lost, because FillList deletes the old rows and inserts new ones.
void CSearchFileDlg::RefreshList() {
    ++refreshes_;
    CWaitDlg wait(this);
    wait.Create(CWaitDlg::IDD, this);
    wait.PlaceOver(nullptr);
    wait.ShowWindow(SW_SHOW);
    wait.SetDlgItemText(CWaitDlg::kTextId, Text(832).c_str());
    // Paints the box at once; the wait for the worker that follows would otherwise begin before
    // its first paint.
    wait.UpdateWindow();
    const std::vector<std::uint8_t> answer =
        AskWorker(MAILBOX_SEARCH, BUS_SEARCH_FILES, keptRequest_.data(),
                  static_cast<std::int32_t>(keptRequest_.size()));
    wait.ShowWindow(SW_HIDE);
    // The division counts whole records, so a trailing part of a record is dropped. An empty
    // answer gives no files, and FillList then empties the list and shows a total of 0.
    std::vector<RecordFileItem> files(answer.size() / sizeof(RecordFileItem));
    if (!files.empty()) {
        std::memcpy(files.data(), answer.data(), files.size() * sizeof(RecordFileItem));
    }
    FillList(files.data(), static_cast<std::int32_t>(files.size()));
    wait.DestroyWindow();
}

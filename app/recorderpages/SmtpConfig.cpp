/*
 * Moves a recorder's mail settings between one fixed-layout block and the controls: TakeFields
 * unpacks the current or default block into members, DoDataExchange moves them to and from the
 * controls, and BuildBlock packs them again for comparing and saving. BuildBlock reads the
 * members, not the controls, so UpdateData(TRUE) has to run first. The receiver count cannot be
 * edited here; it travels from the loaded block into the saved one and decides which receivers are
 * read and written. The test mail takes a path of its own through CSmtp and leaves the recorder's
 * block alone.
 */
#include "recorderpages/SmtpConfig.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/GuiWait.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/mail/Smtp.h"
#include "winui/DataExchange.h"
#include "winui/Edit.h"

namespace {

constexpr int kPortEdit = 1338;
constexpr int kSslCheck = 1339;
constexpr int kServerEdit = 1342;
constexpr int kSenderEdit = 1344;
constexpr int kPasswordEdit = 1346;
constexpr int kReceiverEdits[] = {1348, 1350, 1352};
constexpr int kReceiverLabels[] = {1347, 1349, 1351};
constexpr int kTestButton = 1600;
constexpr int kLogTitle = 580;
constexpr int kAddressMessage = 981;
constexpr int kTestCaption = 748;

// Byte offsets into the little-endian block. From the server on, the fields lie end to end: 8 +
// 260 = 268 for the sender, 268 + 260 = 528 for the password, 528 + 132 = 660 for the count, and
// the last receiver ends at 1184 + 260 = 1444, which is kBlockBytes.
constexpr int kPortField = 4;
constexpr int kSslField = 6;
constexpr int kServerField = 8;
constexpr int kSenderField = 268;
constexpr int kPasswordField = 528;
constexpr int kCountField = 660;
constexpr int kReceiverFields[] = {664, 924, 1184};
constexpr int kAddressBytes = 260;
constexpr int kPasswordBytes = 132;

// The results of the test mail and their boxes.
constexpr int kTestMessages[] = {742, 744, 743, 744, 741};
constexpr int kSendError = 744;

// Strips blanks, tabs and line ends from both ends but keeps inner ones, so " a b " gives "a b".
// Text made of nothing else returns early, because substr would throw if it got npos as its start.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// The literal ids repeat the constants above, for example 1600 for kTestButton and 1342 for
// kServerEdit. An id has to change in both places, or its handler no longer fires.
BEGIN_MESSAGE_MAP(CSmtpConfig, CRecorderPage)
ON_BN_CLICKED(1188, &CSmtpConfig::OnBtnDefault)
ON_BN_CLICKED(1216, &CSmtpConfig::OnBtnApply)
ON_BN_CLICKED(1600, &CSmtpConfig::OnBtnTest)
ON_EN_CHANGE(1342, &CSmtpConfig::OnChangeServer)
ON_EN_CHANGE(1344, &CSmtpConfig::OnChangeSender)
ON_EN_CHANGE(1348, &CSmtpConfig::OnChangeReceiver1)
ON_EN_CHANGE(1350, &CSmtpConfig::OnChangeReceiver2)
ON_EN_CHANGE(1352, &CSmtpConfig::OnChangeReceiver3)
END_MESSAGE_MAP()

CSmtpConfig::CSmtpConfig() : CRecorderPage(IDD) {
    serverGuard_ = {kServerEdit, kTextLimit, kAddressMessage, "smtp.server", false};
    senderGuard_ = {kSenderEdit, kTextLimit, kAddressMessage, "smtp.sender", false};
    for (int i = 0; i < 3; ++i) {
        receiverGuards_[static_cast<std::size_t>(i)] = {
            kReceiverEdits[i], kTextLimit, kAddressMessage, "smtp.receiver" + std::to_string(i + 1),
            false};
    }
}

void CSmtpConfig::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kPortEdit, portEdit_);
    DDX_Text(pDX, kPortEdit, port_);
    // The range is that of the 16-bit port field, so the cast in BuildBlock cannot cut off a value
    // that passed.
    ValidateIntRange(pDX, port_, 0, 65535);
    DDX_Check(pDX, kSslCheck, ssl_);
    DDX_Text(pDX, kServerEdit, server_);
    DDX_Text(pDX, kSenderEdit, sender_);
    DDV_MaxChars(pDX, sender_, kTextLimit);
    DDX_Text(pDX, kPasswordEdit, password_);
    for (int i = 0; i < 3; ++i) {
        DDX_Text(pDX, kReceiverEdits[i], receivers_[static_cast<std::size_t>(i)]);
        DDV_MaxChars(pDX, receivers_[static_cast<std::size_t>(i)], kTextLimit);
    }
}

BOOL CSmtpConfig::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    if (GetDlgItem(kTestButton) != nullptr) {
        testButton_.SubclassDlgItem(kTestButton, this);
        StylePageButton(testButton_, 710, 711, kTestCaption);
        testButton_.ShowWindow(SW_HIDE);
    }
    SetLabels({{1337, 631},
               {1340, 632},
               {1341, 102},
               {1343, 634},
               {1345, 635},
               {1347, 636},
               {1349, 637},
               {1351, 638}});
    portEdit_.LimitText(5);
    static_cast<CEdit*>(GetDlgItem(kPasswordEdit))->LimitText(kPasswordLimit);
    for (int id :
         {kServerEdit, kSenderEdit, kReceiverEdits[0], kReceiverEdits[1], kReceiverEdits[2]}) {
        static_cast<CEdit*>(GetDlgItem(id))->LimitText(kTextLimit);
    }
    serverGuard_.busy = false;
    senderGuard_.busy = false;
    for (TextGuard& guard : receiverGuards_) {
        guard.busy = false;
    }
    return TRUE;
}

void CSmtpConfig::TakeFields(const std::uint8_t* block, int size) {
    // A short block gives only the fields it holds.
    auto u16 = [&](int offset) { return offset + 2 <= size ? le::LoadU16(block + offset) : 0; };
    ssl_ = u16(kSslField) != 0 ? 1 : 0;
    password_ = BlockText(block, size, kPasswordField, kPasswordBytes);
    sender_ = BlockText(block, size, kSenderField, kAddressBytes);
    port_ = u16(kPortField);
    // A block too short to hold the count is taken to name no receivers. The count is otherwise
    // kept as stored, even above 3.
    count_ = kCountField + 4 <= size ? static_cast<int>(le::LoadU32(block + kCountField)) : 0;
    server_ = BlockText(block, size, kServerField, kAddressBytes);
    // Receivers past the count are cleared, so text from an earlier block cannot stay behind: with
    // a count of 2 the third becomes empty whatever its field holds.
    for (int i = 0; i < 3; ++i) {
        receivers_[static_cast<std::size_t>(i)] =
            i < count_ ? BlockText(block, size, kReceiverFields[i], kAddressBytes) : CString();
    }
}

void CSmtpConfig::ShowReceiverRows() {
    for (int i = 1; i < 3; ++i) {
        // Row i needs a count of at least i + 1: a count of 2 shows the second row and hides the
        // third. The first row is left as it is.
        const int show = count_ >= i + 1 ? SW_SHOW : SW_HIDE;
        GetDlgItem(kReceiverLabels[i])->ShowWindow(show);
        GetDlgItem(kReceiverEdits[i])->ShowWindow(show);
    }
}

void CSmtpConfig::LoadPage() {
    int size = 0;
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_SMTP, &size);
    if (block != nullptr && size > 0) {
        TakeFields(block, size);
        UpdateData(FALSE);
    }
    ShowReceiverRows();
    UpdateData(FALSE);
}

void CSmtpConfig::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_SMTP, &size);
    if (block == nullptr || size <= 0) {
        return;
    }
    TakeFields(block, size);
    UpdateData(FALSE);
}

std::vector<std::uint8_t> CSmtpConfig::BuildBlock() const {
    std::vector<std::uint8_t> block(kBlockBytes, 0);
    // The count goes out as it was loaded, while the loop below stops at the three receivers the
    // block has room for; a stored 5 stays 5 with three addresses written.
    le::StoreU32(block.data() + kCountField, static_cast<std::uint32_t>(count_));
    le::StoreU16(block.data() + kSslField, static_cast<std::uint16_t>(ssl_));
    le::StoreU16(block.data() + kPortField, static_cast<std::uint16_t>(port_));
    PutBlockText(block, kPasswordField, kPasswordBytes, password_);
    PutBlockText(block, kSenderField, kAddressBytes, sender_);
    PutBlockText(block, kServerField, kAddressBytes, server_);
    for (int i = 0; i < std::min(count_, 3); ++i) {
        PutBlockText(block, kReceiverFields[i], kAddressBytes,
                     receivers_[static_cast<std::size_t>(i)]);
    }
    return block;
}

bool CSmtpConfig::IsPageUnchanged() {
    UpdateData(TRUE);
    return IsBlockUnchanged(corvane::DVR_CFG_SMTP, BuildBlock());
}

int CSmtpConfig::SavePage() {
    if (!UpdateData(TRUE)) {
        return 0;
    }
    std::vector<std::uint8_t> block = BuildBlock();
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_SMTP, block);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    // The password has no business lingering in a freed buffer.
    std::fill(block.begin(), block.end(), 0);
    // Gives 1 only when the block was saved; failed validation, a closed session and a failed save
    // all give 0.
    return result == kApplySaved ? 1 : 0;
}

void CSmtpConfig::OnBtnApply() {
    SavePage();
}

void CSmtpConfig::OnBtnTest() {
    UpdateData(TRUE);
    // The test client speaks plain SMTP only: an account set up for SSL would send its
    // password in the clear, so it is not tried.
    if (ssl_ != 0) {
        ShowWarningMsg(kSendError, FALSE);
        return;
    }
    MailMessage message;
    message.server = server_.Str();
    message.sender = sender_.Str();
    // All three receivers are tried whatever the count says; those that are blank after trimming
    // stay out of the message.
    for (CString& receiver : receivers_) {
        receiver = CString(Trimmed(receiver.Str()).c_str());
        if (!receiver.IsEmpty()) {
            message.receivers.emplace_back(receiver.Str());
        }
    }
    message.password = password_.Str();
    message.port = port_;
    message.subject = "DVR smtp test";
    message.body = "this is a test!";
    const std::string sender = sender_.Str();
    // The login name is the part before the @, so "cam@site" gives "cam". Without an @, find
    // returns npos, min turns that into the full length, and the next step empties the name.
    message.user = sender.substr(0, std::min(sender.find('@'), sender.size()));
    if (sender.find('@') == std::string::npos) {
        message.user.clear();
    }
    // The mail goes out on a thread of its own (its name lookup and every step may wait on
    // the network) while the window stays usable; a test the operator gave up failed.
    auto outgoing = std::make_shared<MailMessage>(std::move(message));
    std::fill(message.password.begin(), message.password.end(), '\0');
    int result = CSmtp::kNoConnection;
    // The lambda owns a share of the message, so the text stays valid for the sending thread even
    // if this method has returned after the operator gave up. The password is wiped once SendMail
    // is back.
    if (!AwaitDeviceCall<int>(
            [outgoing] {
                CSmtp client;
                client.SetMessage(*outgoing);
                const int sent = client.SendMail();
                std::fill(outgoing->password.begin(), outgoing->password.end(), '\0');
                return sent;
            },
            &result)) {
        result = CSmtp::kNoConnection;
    }
    // The result is an index into the table, so it is clamped to the five entries; results 1 and 3
    // lead to the same box, 744.
    ShowWarningMsg(kTestMessages[std::clamp(result, 0, 4)], FALSE);
}

void CSmtpConfig::OnChangeServer() {
    RunTextGuard(serverGuard_, server_);
}

void CSmtpConfig::OnChangeSender() {
    RunTextGuard(senderGuard_, sender_);
}

void CSmtpConfig::OnChangeReceiver1() {
    RunTextGuard(receiverGuards_[0], receivers_[0]);
}

void CSmtpConfig::OnChangeReceiver2() {
    RunTextGuard(receiverGuards_[1], receivers_[1]);
}

void CSmtpConfig::OnChangeReceiver3() {
    RunTextGuard(receiverGuards_[2], receivers_[2]);
}

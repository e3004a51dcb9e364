/*
 * Moves the device and system configuration blocks into dialog controls and back. LoadPage keeps
 * pointers to the held blocks, and FillControls decodes them into the bound members and pushes
 * those to the screen. BuildBlocks goes the other way, laying the members over copies of the held
 * blocks. It reads members and not controls, so IsPageUnchanged and SavePage call UpdateData(TRUE)
 * first. SavePage then compares the result with the held bytes, marks what changed and sends both
 * blocks.
 */
#include "recorderpages/SystemConfigDlg.h"

#include <algorithm>
#include <cstring>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/CodePage.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kNameEdit = 1142;
constexpr int kNumberEdit = 1173;
constexpr int kStandardList = 1175;
constexpr int kPasswordCheck = 1177;
constexpr int kOutputList = 1183;
constexpr int kLanguageList = 1185;
constexpr int kScreenSaverList = 1187;
constexpr int kLogTitle = 448;
constexpr int kRebootQuestion = 737;
constexpr int kNameMessage = 979;

// Byte offsets of little-endian 32-bit fields in the system block. kStandardsField and
// kOutputsField are bit masks of what the lists offer; the others hold current settings.
constexpr int kStandardField = 4;
constexpr int kOutputField = 12;
constexpr int kScreenSaverField = 20;
constexpr int kLanguageField = 24;
constexpr int kPasswordField = 28;
constexpr int kStandardsField = 36;
constexpr int kOutputsField = 44;

// Indexed by bit number in the outputs mask, bit 0 for CVBS up to bit 7 for HDMI, so the order is
// part of the block's format.
constexpr const char* kOutputNames[] = {
    "CVBS",           "VGA 720 X 480",  "VGA 720 X 576",   "VGA 800 X 600",
    "VGA 1024 X 768", "VGA 1280 X 960", "VGA 1280 X 1024", "HDMI",
};
// One value per list row, in the order FillControls adds the rows; "3 x 60" is row 2 and 180
// seconds.
constexpr std::uint32_t kScreenSaverSeconds[] = {30, 60, 180, 300, 0};
constexpr int kLanguageFirstText = 490;
constexpr int kLanguageCount = 22;

// Gives 0 for an absent block or a field that would run past its end. In a 52-byte block offset 48
// is the last one that can be read.
std::uint32_t U32At(const std::uint8_t* block, int size, int offset) {
    return block != nullptr && offset + 4 <= size ? le::LoadU32(block + offset) : 0;
}

// The held block copied into a buffer of the page's size; zeros where it has no bytes.
std::vector<std::uint8_t> CopyHeld(const std::uint8_t* block, int size, int bytes) {
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(bytes), 0);
    if (block != nullptr && size > 0) {
        // The smaller size wins: a longer held block is cut, and a shorter one is not read past
        // its end.
        std::memcpy(copy.data(), block, static_cast<std::size_t>(std::min(size, bytes)));
    }
    return copy;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSystemConfigDlg, CRecorderPage)
ON_BN_CLICKED(1188, &CSystemConfigDlg::OnBtnDefault)
ON_BN_CLICKED(1189, &CSystemConfigDlg::OnBtnApply)
ON_EN_CHANGE(1142, &CSystemConfigDlg::OnNameChanged)
END_MESSAGE_MAP()

CSystemConfigDlg::CSystemConfigDlg() : CRecorderPage(IDD) {
    nameGuard_ = {kNameEdit, kNameLimit, kNameMessage, "system.name", false};
}

void CSystemConfigDlg::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kNumberEdit, numberEdit_);
    DDX_Control(pDX, kStandardList, standardList_);
    DDX_Control(pDX, kOutputList, outputList_);
    DDX_Control(pDX, kLanguageList, languageList_);
    DDX_Control(pDX, kScreenSaverList, screenSaverList_);
    DDX_Text(pDX, kNameEdit, name_);
    DDV_MaxChars(pDX, name_, 64);
    DDX_Text(pDX, kNumberEdit, number_);
    // number_ is 64 bits wide, so it is capped at 65536 before the cast to int. Without the cap
    // 4294967301 would narrow to 5 and pass the check; with it, it becomes 65536 and is refused.
    ValidateIntRange(pDX, static_cast<int>(std::min<ULONGLONG>(number_, 65536)), 0, 65535);
    DDX_CBIndex(pDX, kStandardList, standard_);
    DDV_MinMaxInt(pDX, standard_, 0, 1);
    DDX_Check(pDX, kPasswordCheck, passwordCheck_);
    DDX_CBIndex(pDX, kOutputList, output_);
    DDV_MinMaxInt(pDX, output_, 0, 10);
    DDX_CBIndex(pDX, kScreenSaverList, screenSaver_);
    DDX_CBIndex(pDX, kLanguageList, language_);
}

BOOL CSystemConfigDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    SetLabels({{1105, 449},
               {1172, 450},
               {1174, 451},
               {1176, 452},
               {1178, 453},
               {1180, 455},
               {1182, 454},
               {1184, 456},
               {1186, 457}});
    static_cast<CEdit*>(GetDlgItem(kNameEdit))->LimitText(kNameLimit);
    // Five digits are enough for 65535 but also let 99999 through; the range check in
    // DoDataExchange catches that.
    numberEdit_.LimitText(5);
    nameGuard_.busy = false;
    return TRUE;
}

// The page does not own these blocks and never frees them, yet it reads through the pointers again
// in BuildBlocks and SavePage, so they must stay valid until the next load.
void CSystemConfigDlg::LoadPage() {
    device_ = CurrentBlock(corvane::DVR_CFG_DEVICE, &deviceSize_);
    system_ = CurrentBlock(corvane::DVR_CFG_SYSTEM, &systemSize_);
    FillControls();
}

void CSystemConfigDlg::FillControls() {
    // A block that is not there leaves its controls as they are.
    if (device_ != nullptr && deviceSize_ > kNameOffset) {
        // The name is UTF-8 and may lack a closing zero, so strnlen stops the scan at the end of
        // the block.
        const char* text = reinterpret_cast<const char*>(device_ + kNameOffset);
        name_ = Utf8ToAnsi(
            std::string(text, strnlen(text, static_cast<std::size_t>(deviceSize_ - kNameOffset)))
                .c_str());
        number_ = U32At(device_, deviceSize_, 4);
    }
    if (system_ != nullptr) {
        const std::uint32_t standards = U32At(system_, systemSize_, kStandardsField);
        standardList_.ResetContent();
        if (standards & 1) {
            standardList_.AddString("NTSC");
        }
        if (standards & 2) {
            standardList_.AddString("PAL");
        }
        standard_ = static_cast<int>(U32At(system_, systemSize_, kStandardField));

        const std::uint32_t outputs = U32At(system_, systemSize_, kOutputsField);
        const std::uint32_t output = U32At(system_, systemSize_, kOutputField);
        outputList_.ResetContent();
        output_ = -1;
        // Only offered outputs get a row, so a row number is not a bit number. With outputs 0x81
        // the rows are CVBS (0) and HDMI (1), and a current output of 0x80 selects row 1. A
        // current output that is not offered leaves output_ at -1.
        for (int bit = 0; bit < 8; ++bit) {
            if (outputs & (1u << bit)) {
                const int entry = outputList_.AddString(kOutputNames[bit]);
                if (output == (1u << bit)) {
                    output_ = entry;
                }
            }
        }

        screenSaverList_.ResetContent();
        for (const char* entry : {"30", "60", "3 x 60", "5 x 60"}) {
            screenSaverList_.AddString(entry);
        }
        screenSaverList_.AddString(Text(489).c_str());
        const std::uint32_t seconds = U32At(system_, systemSize_, kScreenSaverField);
        for (int i = 0; i < 5; ++i) {
            if (kScreenSaverSeconds[i] == seconds) {
                screenSaver_ = i;
            }
        }

        languageList_.ResetContent();
        const std::uint32_t languages = U32At(system_, systemSize_, kLanguageField);
        // The language is stored as a bit, not an index: 0x4 selects row 2. With several bits set
        // the highest one wins, and with none of the listed bits the list has no selection.
        language_ = -1;
        for (int i = 0; i < kLanguageCount; ++i) {
            languageList_.AddString(Text(kLanguageFirstText + i).c_str());
            if (languages & (1u << i)) {
                language_ = i;
            }
        }
        // The language is displayed here but the operator cannot change it.
        languageList_.EnableWindow(FALSE);
        passwordCheck_ = static_cast<int>(U32At(system_, systemSize_, kPasswordField));
    }
    numberEdit_.LimitText(5);
    // Comes last because an index can only select a row that is already in its list.
    UpdateData(FALSE);
}

// Starting from the held bytes carries fields the page does not show through a save unchanged.
// Both results have the page's fixed sizes even when a held block is short or absent, so the fixed
// offsets below stay inside them.
void CSystemConfigDlg::BuildBlocks(bool forSave, std::vector<std::uint8_t>* device,
                                   std::vector<std::uint8_t>* system) const {
    *device = CopyHeld(device_, deviceSize_, kDeviceBytes);
    *system = CopyHeld(system_, systemSize_, kSystemBytes);
    // The name field holds at most 32 characters and the zero; what follows it is kept.
    AnsiToUtf8(name_, reinterpret_cast<char*>(device->data() + kNameOffset), kNameLimit + 1);
    le::StoreU32(device->data() + 4, static_cast<std::uint32_t>(number_));

    std::uint8_t* s = system->data();
    le::StoreU32(s + kPasswordField, static_cast<std::uint32_t>(passwordCheck_));
    le::StoreU32(s + kStandardField, static_cast<std::uint32_t>(standard_));
    // Without a selected row the seconds already in the block are kept.
    if (screenSaver_ >= 0 && screenSaver_ < 5) {
        le::StoreU32(s + kScreenSaverField, kScreenSaverSeconds[screenSaver_]);
    }
    const std::uint32_t outputs = U32At(system_, systemSize_, kOutputsField);
    // Turns the row back into its bit by counting only offered outputs. With outputs 0x81 and row
    // 1, bit 0 takes position 0 and bit 7 position 1, so 0x80 is stored. A row of -1 matches
    // nothing and keeps the held output.
    for (int bit = 0, position = 0; bit < 8; ++bit) {
        if (outputs & (1u << bit)) {
            if (position == output_) {
                le::StoreU32(s + kOutputField, 1u << bit);
                break;
            }
            ++position;
        }
    }
    // Without a choice the language stays as the recorder has it.
    if (forSave && language_ >= 0 && language_ < kLanguageCount) {
        le::StoreU32(s + kLanguageField, 1u << language_);
    }
}

bool CSystemConfigDlg::IsPageUnchanged() {
    UpdateData(TRUE);
    std::vector<std::uint8_t> device;
    std::vector<std::uint8_t> system;
    // Passing false leaves the held language bytes alone, so the language cannot make the page
    // look edited.
    BuildBlocks(false, &device, &system);
    const bool systemSame = IsBlockUnchanged(corvane::DVR_CFG_SYSTEM, system);
    const bool deviceSame = IsBlockUnchanged(corvane::DVR_CFG_DEVICE, device);
    return systemSame && deviceSame;
}

int CSystemConfigDlg::SavePage() {
    // A value refused by the checks in DoDataExchange ends the save before anything is built or
    // sent.
    if (!UpdateData(TRUE)) {
        return 0;
    }
    std::vector<std::uint8_t> device;
    std::vector<std::uint8_t> system;
    BuildBlocks(true, &device, &system);
    const std::vector<std::uint8_t> heldDevice = CopyHeld(device_, deviceSize_, kDeviceBytes);
    const std::vector<std::uint8_t> heldSystem = CopyHeld(system_, systemSize_, kSystemBytes);
    if (device != heldDevice || system != heldSystem) {
        auto differs = [&](int field) {
            return le::LoadU32(system.data() + field) != le::LoadU32(heldSystem.data() + field);
        };
        // Adds the mark to the new value in the outgoing copy only: standard 1 goes out as 10001,
        // and output bit 2, value 4, as 10004. A field must be compared before it is marked, since
        // afterwards it no longer holds the plain value.
        auto mark = [&](int field) {
            le::StoreU32(system.data() + field, le::LoadU32(system.data() + field) + kChangeMark);
        };
        const bool standardChanged = differs(kStandardField);
        const bool outputChanged = differs(kOutputField);
        if (standardChanged || outputChanged) {
            if (ShowWarningMsg(kRebootQuestion, TRUE) != IDOK) {
                // Refusing the restart drops every edit on the page, not just the standard or
                // output, by refilling from the held blocks. Nothing has been sent at this point.
                FillControls();
                return 0;
            }
            if (standardChanged) {
                mark(kStandardField);
            }
            if (outputChanged) {
                mark(kOutputField);
            }
        }
        if (differs(kScreenSaverField)) {
            mark(kScreenSaverField);
        }
        if (differs(kPasswordField)) {
            mark(kPasswordField);
        }
    }
    if (ReportClosedSession()) {
        return 0;
    }
    // The two blocks are sent independently: the system block still goes out when the device block
    // fails.
    const int deviceResult = ApplyBlock(corvane::DVR_CFG_DEVICE, device);
    const int systemResult = ApplyBlock(corvane::DVR_CFG_SYSTEM, system);
    ShowSaveResults({deviceResult, systemResult, kSaveResultsEnd});
    // One saved block is enough for the page to return 1 and for the log entry to count as saved.
    const bool saved = deviceResult == kApplySaved || systemResult == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

// Points the page at the default blocks just long enough to fill the controls, then restores the
// held ones. SavePage thus still compares with what the recorder has, and the defaults are not
// sent until Apply.
void CSystemConfigDlg::OnBtnDefault() {
    const std::uint8_t* heldDevice = device_;
    const std::uint8_t* heldSystem = system_;
    const int heldDeviceSize = deviceSize_;
    const int heldSystemSize = systemSize_;
    device_ = DefaultBlock(corvane::DVR_CFG_DEVICE, &deviceSize_);
    system_ = DefaultBlock(corvane::DVR_CFG_SYSTEM, &systemSize_);
    FillControls();
    device_ = heldDevice;
    system_ = heldSystem;
    deviceSize_ = heldDeviceSize;
    systemSize_ = heldSystemSize;
}

void CSystemConfigDlg::OnBtnApply() {
    SavePage();
}

void CSystemConfigDlg::OnNameChanged() {
    RunTextGuard(nameGuard_, name_);
}

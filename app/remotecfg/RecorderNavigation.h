#pragma once

// The recorder pages as the frame reaches them: one row per page switch, with the menu
// label and popup commands that lead to it, the calls made before LoadPage, the breadcrumb
// it sets and what it hides first.

#include <cstdint>
#include <span>

#include "rcframe/RecorderPage.h"
#include "winui/WinDef.h"

enum class NavRow : int {
    System,
    DateTime,
    Dst,
    Live,
    MainMonitor,
    Spot,
    Audio,
    VideoBlind,
    LiveDisplay,
    RecordBasic,
    RecordBitrate,
    Snap,
    Osd,
    Schedule,
    Sensor,
    Motion,
    VideoLoss,
    OtherAlarm,
    AlarmOut,
    Network,
    SubStream,
    Ddns,
    Mail,
    NetworkStatus,
    AdvancedNetwork,
    SerialPort,
    EditAccount,
    ChangePassword,
    ImportExport,
    Upgrade,
    Count
};
inline constexpr int kNavRowCount = static_cast<int>(NavRow::Count);

// The calls a row makes on its page before (or instead of) LoadPage.
enum class NavExtra {
    None,
    RecordStream,   // LoadStream(0), SelectStream(0)
    NetworkStream,  // SetDeviceType, LoadStream(1), SelectStream(1)
    MotionRestore,  // SetRestoreFlag(0)
    VideoLossType,  // SetDeviceType
    NoLoad,         // no LoadPage
    UpgradeTarget,  // SetRecorderTarget, no LoadPage
};

// What a row hides before it shows its page.
enum class NavHide {
    Full,      // the menu page, editors, import/export, the schedule, every other page
    Category,  // the menu page and the row's own set
    All,       // HideAllPages, then the breadcrumb shown again
};

using RecorderPageSet = std::uint64_t;
constexpr RecorderPageSet PageBit(RecorderPageKind kind) {
    return RecorderPageSet{1} << static_cast<int>(kind);
}

struct NavigationRow {
    NavRow row;
    UINT menuLabel;
    UINT heading;      // the menu page's hidden category heading leading here, or 0
    UINT commands[2];  // popup commands, 0 for none
    RecorderPageKind page;
    NavExtra extra;
    int category;  // 0: the row sets no breadcrumb
    int pageIndex;
    int pageTextId;
    int categoryTextId;  // 0: the category's own text
    NavHide hide;
    RecorderPageSet hides;  // the category hide's pages
    bool hidesEditors;      // the two area editors, previews stopped first
    bool hidesCameraWindow;
    bool crumbPage;  // the page label of the breadcrumb leads back here
};

struct NavigationCategory {
    int category;
    int textId;
    UINT command;
    NavRow firstRow;
};

std::span<const NavigationRow> NavigationRows();
std::span<const NavigationCategory> NavigationCategories();
const NavigationRow& RowOf(NavRow row);
// The row a menu label, heading or popup command leads to; null for another id.
const NavigationRow* FindRowByCommand(UINT id);
// The category a category popup command names; null for another id.
const NavigationCategory* FindCategoryByCommand(UINT id);
const NavigationCategory* FindCategory(int category);
// The row the breadcrumb's page label leads back to; null for a pair without one.
const NavigationRow* FindRowByCrumb(int category, int pageIndex);

// Recorders whose sensor entries lead to the motion-alarm page.
bool SensorEntriesShowMotion(std::uint8_t deviceTypeCode);

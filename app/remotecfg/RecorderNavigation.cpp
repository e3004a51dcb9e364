/*
 * Holds the constant tables that tie menu labels, headings, popup commands and breadcrumbs to
 * recorder pages, with the lookups over them. Two builders fill the common row shapes, and the few
 * rows that differ are adjusted before they are stored. Rows are stored at the index of their enum
 * value, so RowOf is a plain index while the other finders search in order. The finders hand out
 * pointers into the tables, which callers must neither free nor change.
 */
#include "remotecfg/RecorderNavigation.h"

#include <array>

namespace {

using K = RecorderPageKind;
constexpr RecorderPageSet kImEx = PageBit(K::ImportExport);
constexpr RecorderPageSet kSchedule = PageBit(K::AlarmSchedule);

// ORs one bit per kind, so order and repeats do not matter. Each kind's value must stay below 64,
// the width of the set.
constexpr RecorderPageSet Pages(std::initializer_list<K> kinds) {
    RecorderPageSet set = 0;
    for (K kind : kinds) {
        set |= PageBit(kind);
    }
    return set;
}

// The alarm rows take this set and clear their own bit, so a row never hides the page it is about
// to show.
constexpr RecorderPageSet kAlarmPages =
    Pages({K::SensorAlarm, K::MotionAlarm, K::VideoLoss, K::OtherAlarm, K::AlarmOut, K::DealAlarm});

// Builds a row with page index 1 that its breadcrumb can lead back to. The hide set stays 0
// because NavHide::Full does not depend on a list. Rows that differ change the returned copy
// before it is stored.
constexpr NavigationRow Full(NavRow row, UINT label, UINT heading, UINT command1, UINT command2,
                             K page, int category, int textId) {
    return {row, label,  heading, {command1, command2}, page, NavExtra::None, category,
            1,   textId, 0,       NavHide::Full,        0,    false,          false,
            true};
}

// Builds a row that hides a listed set. The last field follows the category: with category 0 the
// row sets no breadcrumb, so FindRowByCrumb must not find it either.
constexpr NavigationRow Cat(NavRow row, UINT label, UINT command, K page, NavExtra extra,
                            int category, int pageIndex, int textId, RecorderPageSet hides,
                            bool editors) {
    return {row,          label,  0, {command, 0},      page,  extra,   category,
            pageIndex,    textId, 0, NavHide::Category, hides, editors, false,
            category != 0};
}

const std::array<NavigationRow, kNavRowCount> kRows = [] {
    std::array<NavigationRow, kNavRowCount> rows{};
    // Each row goes to the index of its own enum value, so the order of the calls below is free. A
    // new NavRow needs its own call here, or its slot stays zeroed and reads as NavRow::System.
    auto put = [&](NavigationRow row) { rows[static_cast<int>(row.row)] = row; };
    const RecorderPageSet others = kImEx | kSchedule;

    put(Full(NavRow::System, 1130, 1129, 32872, 32864, K::System, 1, 448));
    put(Cat(NavRow::DateTime, 1131, 32873, K::DateTime, NavExtra::None, 1, 2, 458,
            Pages({K::System, K::Dst}) | kImEx, true));
    put(Cat(NavRow::Dst, 1132, 32875, K::Dst, NavExtra::None, 1, 3, 466,
            Pages({K::System, K::DateTime}) | others, true));

    put(Full(NavRow::Live, 1127, 1125, 32876, 32867, K::ChannelBasic, 2, 346));
    NavigationRow mainMonitor =
        Full(NavRow::MainMonitor, 1171, 1142, 32880, 0, K::MainMonitor, 2, 574);
    // Second page of category 2, so the index 1 set by Full is replaced before the row is copied
    // into the table.
    mainMonitor.pageIndex = 2;
    put(mainMonitor);
    put(Cat(NavRow::Spot, 1144, 32881, K::Spot, NavExtra::None, 2, 3, 575,
            Pages({K::ChannelBasic, K::MainMonitor, K::LiveDisplay, K::LiveAudio, K::CoverSetup}) |
                others,
            true));
    put(Cat(
        NavRow::Audio, 1145, 32882, K::LiveAudio, NavExtra::None, 2, 4, 317,
        Pages({K::ChannelBasic, K::MainMonitor, K::Spot, K::LiveDisplay, K::CoverSetup}) | others,
        true));
    NavigationRow videoBlind = Cat(
        NavRow::VideoBlind, 1151, 32835, K::CoverSetup, NavExtra::None, 2, 5, 577,
        Pages({K::ChannelBasic, K::MainMonitor, K::Spot, K::LiveDisplay, K::LiveAudio}) | others,
        true);
    videoBlind.hidesCameraWindow = true;
    put(videoBlind);
    NavigationRow liveDisplay =
        Cat(NavRow::LiveDisplay, 1146, 32883, K::LiveDisplay, NavExtra::None, 2, 6, 576,
            Pages({K::MainMonitor, K::Spot, K::LiveAudio, K::CoverSetup}) | others, true);
    // This row names its own category text, 417, instead of the category's 346. With crumbPage
    // off, FindRowByCrumb(2, 6) returns null.
    liveDisplay.categoryTextId = 417;
    liveDisplay.crumbPage = false;
    put(liveDisplay);

    put(Full(NavRow::RecordBasic, 1140, 1139, 32794, 32866, K::RecordBasic, 3, 413));
    // Shares the CodeConfig page with the SubStream row; the NavExtra value decides which stream
    // is loaded and selected.
    put(Cat(NavRow::RecordBitrate, 1138, 32879, K::CodeConfig, NavExtra::RecordStream, 3, 2, 553,
            Pages({K::RecordBasic, K::RecordSnap, K::Osd, K::Upgrade}) | others, true));
    put(Cat(NavRow::Snap, 1784, 32973, K::RecordSnap, NavExtra::None, 3, 3, 976,
            Pages({K::RecordBasic, K::CodeConfig, K::Osd, K::Upgrade}), false));
    put(Cat(NavRow::Osd, 1137, 33038, K::Osd, NavExtra::None, 3, 4, 414,
            Pages({K::RecordBasic, K::CodeConfig, K::RecordSnap, K::Upgrade}), false));

    put(Full(NavRow::Schedule, 1141, 0, 32839, 32865, K::Schedule, 4, 421));

    put(Full(NavRow::Sensor, 1148, 1147, 32802, 32868, K::SensorAlarm, 5, 428));
    put(Cat(NavRow::Motion, 1149, 32800, K::MotionAlarm, NavExtra::MotionRestore, 5, 2, 426,
            (kAlarmPages & ~PageBit(K::MotionAlarm)) | others, true));
    put(Cat(NavRow::VideoLoss, 1150, 32804, K::VideoLoss, NavExtra::VideoLossType, 5, 3, 432,
            (kAlarmPages & ~PageBit(K::VideoLoss)) | others, true));
    // Index 4 has no row in category 5, so FindRowByCrumb(5, 4) returns null.
    put(Cat(NavRow::OtherAlarm, 1152, 32805, K::OtherAlarm, NavExtra::None, 5, 5, 433,
            (kAlarmPages & ~PageBit(K::OtherAlarm)) | others, true));
    put(Cat(NavRow::AlarmOut, 1153, 32806, K::AlarmOut, NavExtra::None, 5, 6, 434,
            (kAlarmPages & ~PageBit(K::AlarmOut)) | others, true));

    put(Full(NavRow::Network, 1155, 1154, 32808, 32869, K::NetworkBasic, 6, 437));
    put(Cat(NavRow::SubStream, 1640, 32950, K::CodeConfig, NavExtra::NetworkStream, 6, 2, 300,
            Pages({K::NetworkBasic, K::Ddns, K::Smtp, K::NetworkStatus}) | others, true));
    put(Cat(NavRow::Ddns, 1157, 32884, K::Ddns, NavExtra::None, 6, 3, 579,
            Pages({K::NetworkBasic, K::NetworkAdvance, K::Smtp, K::NetworkStatus, K::CodeConfig}) |
                others,
            true));
    put(Cat(NavRow::Mail, 1158, 32894, K::Smtp, NavExtra::None, 6, 4, 580,
            Pages({K::NetworkBasic, K::NetworkAdvance, K::Ddns, K::NetworkStatus, K::CodeConfig}) |
                others,
            true));
    // Hides the sub stream page too, which would otherwise stay visible beside it.
    put(Cat(NavRow::NetworkStatus, 1159, 32885, K::NetworkStatus, NavExtra::None, 6, 5, 571,
            Pages({K::NetworkBasic, K::NetworkAdvance, K::Ddns, K::Smtp, K::CodeConfig}) | others,
            true));
    put(Cat(NavRow::AdvancedNetwork, 1156, 32836, K::NetworkAdvance, NavExtra::None, 0, 0, 0,
            Pages({K::NetworkBasic, K::Ddns, K::Smtp, K::NetworkStatus}) | others, true));

    put(Full(NavRow::SerialPort, 1161, 1160, 32811, 32870, K::PtzSerial, 7, 440));
    put(Full(NavRow::EditAccount, 1164, 0, 32887, 32871, K::EditAccount, 8, 573));
    // Category 0 leaves the breadcrumb alone. The heading is set afterwards because Cat stores 0
    // there.
    NavigationRow password = Cat(NavRow::ChangePassword, 1163, 32886, K::AccountConfig,
                                 NavExtra::NoLoad, 0, 0, 0, PageBit(K::EditAccount) | others, true);
    password.heading = 1162;
    put(password);

    NavigationRow imex =
        Full(NavRow::ImportExport, 1665, 0, 32956, 32954, K::ImportExport, 12, 279);
    imex.extra = NavExtra::NoLoad;
    imex.hide = NavHide::All;
    put(imex);
    // Shares category 12 with import/export, so the index must become 2; otherwise both rows would
    // answer to the pair (12, 1).
    NavigationRow upgrade = Full(NavRow::Upgrade, 2206, 0, 32993, 0, K::Upgrade, 12, 853);
    upgrade.pageIndex = 2;
    upgrade.extra = NavExtra::UpgradeTarget;
    upgrade.hide = NavHide::All;
    put(upgrade);
    return rows;
}();

// The numbers jump from 8 to 12, so entries are found by value and not by position. Each command
// is also the second command of the entry's first row: 32864 finds category 1 here and the System
// row in FindRowByCommand.
constexpr NavigationCategory kCategories[] = {
    {1, 416, 32864, NavRow::System},        {2, 346, 32867, NavRow::Live},
    {3, 420, 32866, NavRow::RecordBasic},   {4, 421, 32865, NavRow::Schedule},
    {5, 425, 32868, NavRow::Sensor},        {6, 436, 32869, NavRow::Network},
    {7, 439, 32870, NavRow::SerialPort},    {8, 581, 32871, NavRow::EditAccount},
    {12, 443, 32954, NavRow::ImportExport},
};

}  // namespace

std::span<const NavigationRow> NavigationRows() {
    return kRows;
}

std::span<const NavigationCategory> NavigationCategories() {
    return kCategories;
}

// The value must name a real row. NavRow::Count is one past the end, and the index is not checked.
const NavigationRow& RowOf(NavRow row) {
    return kRows[static_cast<int>(row)];
}

const NavigationRow* FindRowByCommand(UINT id) {
    // Zero marks an unused heading or command. Without this test, id 0 would match the DateTime
    // row through its empty heading.
    if (id == 0) {
        return nullptr;
    }
    for (const NavigationRow& row : kRows) {
        if (row.menuLabel == id || row.heading == id || row.commands[0] == id ||
            row.commands[1] == id) {
            return &row;
        }
    }
    return nullptr;
}

const NavigationCategory* FindCategoryByCommand(UINT id) {
    for (const NavigationCategory& category : kCategories) {
        if (category.command == id) {
            return &category;
        }
    }
    return nullptr;
}

const NavigationCategory* FindCategory(int category) {
    for (const NavigationCategory& entry : kCategories) {
        if (entry.category == category) {
            return &entry;
        }
    }
    return nullptr;
}

// The flag is tested along with the pair, so rows without a way back are passed over. The pair (3,
// 2) gives RecordBitrate.
const NavigationRow* FindRowByCrumb(int category, int pageIndex) {
    for (const NavigationRow& row : kRows) {
        if (row.crumbPage && row.category == category && row.pageIndex == pageIndex) {
            return &row;
        }
    }
    return nullptr;
}

// Both ends are included: 108, 109 and 110 pass, 107 and 111 do not.
bool SensorEntriesShowMotion(std::uint8_t deviceTypeCode) {
    return deviceTypeCode >= 108 && deviceTypeCode <= 110;
}

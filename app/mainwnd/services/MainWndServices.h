#pragma once

// The main window as the function windows see it: the numbers of its messages and commands,
// the messages its side sheets take, and the services other windows call on it. The main
// window implements IMainWindowServices; a window reaches it as the application's main
// window through GetMainWindowServices().

#include <cstdint>
#include <string>

#include "mainwnd/services/UserRights.h"
#include "winui/WinApp.h"
#include "winui/WinUser.h"
#include "winui/Wnd.h"

// Messages to the main window.
inline constexpr UINT WM_MAIN_REFRESH_WINDOW_LABELS = WM_USER + 100;
inline constexpr UINT WM_MAIN_ARM_DEVICE = WM_USER + 101;
inline constexpr UINT WM_MAIN_DEVICE_ALARM_REPAINT = WM_USER + 102;
inline constexpr UINT WM_MAIN_RERUN_SEARCH = WM_USER + 103;
inline constexpr UINT WM_MAIN_WINDOWS_CLOSED = WM_USER + 104;
inline constexpr UINT WM_MAIN_EXIT_FULL_SCREEN = WM_USER + 106;
inline constexpr UINT WM_MAIN_GET_AUDIO_WINDOW = WM_USER + 111;
inline constexpr UINT WM_MAIN_QUERY_GROUP_SHOWN = WM_USER + 115;
inline constexpr UINT WM_MAIN_RESET_GROUP_PREVIEW = WM_USER + 116;
inline constexpr UINT WM_MAIN_RECORD_STATE = WM_USER + 124;
inline constexpr UINT WM_MAIN_SHOW_SEARCH_VIEW = WM_USER + 125;
inline constexpr UINT WM_MAIN_NETWORK_BREAK = WM_USER + 126;
inline constexpr UINT WM_MAIN_QUERY_DEVICE_SHOWN = WM_USER + 127;
inline constexpr UINT WM_MAIN_SEARCH_DEVICE = WM_USER + 129;
inline constexpr UINT WM_MAIN_DEVICE_TYPE = WM_USER + 130;
inline constexpr UINT WM_MAIN_AUDIO_SOURCE = WM_USER + 321;
inline constexpr UINT WM_MAIN_SEEK_RECORD = WM_USER + 322;
inline constexpr UINT WM_MAIN_CHECK_RECORD_TIME = WM_USER + 334;
inline constexpr UINT WM_MAIN_CLOSE_DEVICE_WINDOWS = WM_USER + 1232;
inline constexpr UINT WM_MAIN_SHOW_PTZ_TAB = WM_USER + 2001;
// What lParam of WM_MAIN_CHECK_RECORD_TIME points at (20 bytes): the main window writes the
// result, 1 after, -1 before, 0 within the found file of the reference time.
#pragma pack(push, 4)
struct RecordTimeQuery {
    std::int32_t result;
    std::uint64_t referenceTime;
    std::uint64_t timeToCheck;
};
#pragma pack(pop)
static_assert(sizeof(RecordTimeQuery) == 20);

// WM_MAIN_CALENDAR_CHANGED (WM_USER + 113) belongs to the calendar control's header.

// Messages to the PTZ side sheet.
inline constexpr UINT WM_SHEET_REFRESH_PTZ_PAGE = WM_USER + 110;
inline constexpr UINT WM_SHEET_SELECTED_WINDOW_CHANGED = WM_USER + 128;
inline constexpr UINT WM_SHEET_SHOW_PTZ_TAB = WM_USER + 231;

// The fourteen functions of the tab row, the title menus and the home panel.
inline constexpr UINT ID_TOOL_CONTROL_PANEL = 2000;
inline constexpr UINT ID_TOOL_LIVE = 2001;
inline constexpr UINT ID_TOOL_TIME_SEARCH = 2002;
inline constexpr UINT ID_TOOL_FILE_MANAGE = 2003;
inline constexpr UINT ID_TOOL_EVENT_SEARCH = 2004;
inline constexpr UINT ID_TOOL_REMOTE_BACKUP = 2005;
inline constexpr UINT ID_TOOL_LOG_SEARCH = 2006;
inline constexpr UINT ID_TOOL_DEVICE_MANAGE = 2007;
inline constexpr UINT ID_TOOL_LOCAL_CONFIG = 2008;
inline constexpr UINT ID_TOOL_REMOTE_CONFIG = 2009;
inline constexpr UINT ID_TOOL_USER_MANAGE = 2010;
inline constexpr UINT ID_TOOL_MAP = 2011;
inline constexpr UINT ID_TOOL_VIDEO_WALL = 2012;
inline constexpr UINT ID_TOOL_MANAGE_TOOLS = 2013;

// Commands of the main menu (resource 129) and the framework's Help command.
inline constexpr UINT ID_FULL_SCREEN = 32781;
// The window menu's full screen item.
inline constexpr UINT ID_WINDOW_FULL_SCREEN = 32892;
inline constexpr UINT ID_EXIT_PROGRAM = 32782;
inline constexpr UINT ID_TIME_SEARCH = 32783;
inline constexpr UINT ID_ABOUT = 32785;
inline constexpr UINT ID_EVENT_SEARCH = 32789;
inline constexpr UINT ID_FILE_MANAGE = 32790;
inline constexpr UINT ID_DATA_BACKUP = 32791;
inline constexpr UINT ID_USER_MANUAL = 57670;

// The local folders of the local settings: where snapshots, downloads and local recordings
// go, and the pack time of local recordings.
struct LocalFolders {
    std::string pictureFolder;
    std::string backupFolder;
    std::string recordFolder;
    std::int32_t packMinutes = 0;
};

// How long the local log keeps its rows, in days (0: for ever).
struct LogKeepPeriods {
    std::int32_t operationDays = 0;
    std::int32_t alarmDays = 0;
};

class IMainWindowServices {
public:
    // Whether any channel is being recorded locally.
    virtual bool IsRecording() = 0;
    // Stops every local recording (callers ask the operator first).
    virtual void StopAllRecording() = 0;
    // Whether the record drive has too little free space to record on.
    virtual bool IsDiskSpaceLow() = 0;
    virtual bool GetLocalFolders(LocalFolders* folders) = 0;
    // As GetLocalFolders, with no box when the settings cannot be read (for rounds that retry).
    virtual bool ReadLocalFolders(LocalFolders* folders) { return GetLocalFolders(folders); }
    // Whether the drive of `path` has fewer than `megabytes` MB free for the user; false when
    // that cannot be read.
    virtual bool IsPathSpaceLow(const std::string& /*path*/, std::uint32_t /*megabytes*/) {
        return false;
    }
    virtual bool GetLogKeepPeriods(LogKeepPeriods* periods) = 0;
    // Whether the current user holds the right (a USER_RIGHT_* bit); when not, the refusal
    // (UI string `refusalTextId`) has been shown.
    virtual bool CheckUserRight(std::int32_t right, int refusalTextId) = 0;
    // Whether the current user holds the right; shows nothing.
    virtual bool HasUserRight(std::int32_t right) = 0;
    // Makes the folder and every missing parent (0700); false when one cannot be made.
    virtual bool CreateDirectoryPath(const std::string& path) = 0;

    // TRUE when every byte lies in 0x20-0x7E; an empty text passes. Needs no main window.
    static bool IsPrintableAscii(const std::string& text) {
        for (unsigned char c : text) {
            if (c < 0x20 || c >= 0x7F) {
                return false;
            }
        }
        return true;
    }

protected:
    ~IMainWindowServices() = default;
};

// The main window's services; null before the main window exists and after it is gone.
inline IMainWindowServices* GetMainWindowServices() {
    return dynamic_cast<IMainWindowServices*>(AfxGetMainWnd());
}

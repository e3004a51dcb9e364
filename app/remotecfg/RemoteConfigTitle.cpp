#include "remotecfg/RemoteConfigTitle.h"

CRemoteConfigTitle::CRemoteConfigTitle(CWnd* parent) : CDialog(IDD, parent) {}

void CRemoteConfigTitle::LayoutControls(std::int32_t, std::int32_t) {}

void CRemoteConfigTitle::OnMotionAlarm() {
    ++motionAlarmShows_;
    motion_.StopPreview();
    cover_.StopPreview();
}

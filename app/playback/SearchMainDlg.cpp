#include "playback/SearchMainDlg.h"

#include <array>

#include "core/BusTypes.h"
#include "core/MessageBus.h"
#include "core/PlaybackWorker.h"
#include "mainwnd/services/MainWndServices.h"
#include "tessel/Layout.h"

BEGIN_MESSAGE_MAP(CSearchMainDlg, CDialog)
ON_BN_CLICKED(CSearchMainDlg::kStopId, &CSearchMainDlg::OnStop)
END_MESSAGE_MAP()

CSearchMainDlg::CSearchMainDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchMainDlg::LayoutControls(std::int32_t, std::int32_t) {}
void CSearchMainDlg::ResetSpeed() {}
void CSearchMainDlg::EnableSpeedControls(int) {}
void CSearchMainDlg::UpdatePageLabel(_display_port) {}

void CSearchMainDlg::OnStop() {
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    for (std::int32_t window = 0; window < count; ++window) {
        const _display_port& port = ports[static_cast<std::size_t>(window)];
        if (port.stream != kPlaybackVideoStream) {
            continue;
        }
        struct {
            PlaybackStartRequest head;
            ChannelRef channel;
        } stop{};
        stop.head.firstWindow = window;
        stop.channel.deviceId = static_cast<std::int32_t>(port.deviceId);
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_STOP, &stop,
                                    sizeof(stop), answer);
        GetMessageBus().FreeMessage(answer);
        break;
    }
    if (CWnd* main = GetParent()) {
        main->PostMessage(WM_MAIN_SHOW_SEARCH_VIEW, 0, 0);
        main->PostMessage(WM_MAIN_RERUN_SEARCH, 0, 0);
    }
}

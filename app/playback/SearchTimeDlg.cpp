#include "playback/SearchTimeDlg.h"

CSearchTimeDlg::CSearchTimeDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchTimeDlg::ShowRecordTypes(BOOL show) {
    recordTypesShown_ = show != FALSE;
}

int CSearchTimeDlg::GetSelectedDay(std::uint32_t*, std::uint32_t*) {
    return 0;
}

std::uint32_t CSearchTimeDlg::GetRecordTypeMask() {
    return 0;
}

void CSearchTimeDlg::SetRecordMonths(const std::uint32_t* monthMasks, std::int32_t monthCount,
                                     std::int32_t, std::int32_t) {
    monthMasks_.clear();
    if (monthMasks != nullptr && monthCount > 0) {
        monthMasks_.assign(monthMasks, monthMasks + monthCount);
    }
}

void CSearchTimeDlg::SetSearchDevice(std::int32_t, int) {}

#include "playback/SearchSelChannel.h"

CSearchSelChannel::CSearchSelChannel(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchSelChannel::LayoutTree(std::int32_t) {}

void CSearchSelChannel::FillTree() {
    ++treeFills_;
}

std::int32_t CSearchSelChannel::GetCheckedChannels(std::int32_t*, std::int32_t) {
    return 0;
}

void CSearchSelChannel::SetFullScreenFlag(int) {}

#pragma once

// What the camera pages hand to the remote configuration frame's cache after they read or
// wrote a block themselves, so that the frame hands it back when it opens the page again.
// The frame implements it; a page finds it through FindIpcFrame.

#include <cstddef>
#include <cstdint>

#include "ipcpages/IpcIds.h"

class CDeviceManager;
class CWnd;

class IIpcFrameCache {
public:
    // Each copies its block (of the size named) into the frame's copy.
    virtual void SetIpcNetworkParam(const std::uint8_t* block) = 0;  // kParamNetworkBytes
    virtual void SetIpcMotionParam(const std::uint8_t* block) = 0;   // kParamMotionBytes
    virtual void SetIpcIoAlarmParam(const std::uint8_t* block) = 0;  // kParamIoAlarmBytes
    virtual void SetIpcPirParam(const std::uint8_t* block) = 0;      // kParamPirBytes
    // `count` records of kUserInfoBytes.
    virtual void SetIpcUserList(const std::uint8_t* records, int count) = 0;
    // The device manager the frame works through.
    virtual CDeviceManager& IpcDeviceManager() = 0;

protected:
    ~IIpcFrameCache() = default;
};

// The window a page sends its requests to: its parent when the frame hosts it, else the
// window three levels up (page, tab control, panel, frame). Null when neither exists.
CWnd* FindIpcFrameWindow(const CWnd* page);
// That window's cache, null when it is not the frame.
IIpcFrameCache* FindIpcFrame(const CWnd* page);

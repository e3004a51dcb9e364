#pragma once

// The camera pages of this folder that the frame hosts for the menu's open requests: which
// request opens which page, which blocks of the frame's cache make up the record it hands the
// page on each open, and which save hands the sent record back.

#include <cstdint>
#include <memory>

#include "ipcpages/IpcPage.h"

struct IpcHostedBlock {
    std::uint32_t paramId;  // 0: no block; from 0xFFFF0000 a copy only the frame keeps
    std::size_t bytes;
    std::size_t offset;  // within the page's record
};

struct IpcHostedPage {
    UINT openMessage;
    UINT templateId;
    std::size_t recordBytes;
    IpcHostedBlock blocks[2];
    // The frame's save request after whose success the page gets the sent record (0: none).
    UINT saveMessage;
};

// Null for a request these pages do not serve.
const IpcHostedPage* FindIpcHostedPage(UINT openMessage);
// The entry whose save request this is; null for others.
const IpcHostedPage* FindIpcHostedPageOfSave(UINT saveMessage);
std::unique_ptr<CIpcPage> MakeIpcHostedPage(UINT openMessage);
// After showing: the pages with a PTZ linkage row show it for dome models only.
void ShowIpcHostedPageFor(CIpcPage& page, std::int32_t modelCode);
// Before showing: the user list page gets the frame's copy of the list (`count` records).
void HandIpcUserList(CIpcPage& page, const std::uint8_t* records, int count);

#pragma once

// CIpcParamPage: a page of the frame that holds one camera parameter block, reads it with
// the frame's query (block, then an ok flag) and writes it with the frame's save. Also the
// slider helpers of the picture pages.

#include <cstdint>
#include <vector>

#include "ipcpages/IpcPage.h"

class CIpcParamPage : public CIpcPage {
public:
    CIpcParamPage(UINT templateId, std::size_t blockBytes, UINT queryMessage, UINT saveMessage);

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    const std::vector<std::uint8_t>& Block() const { return block_; }
    // Reads the block through the frame: true when it came (the page then shows it); false
    // keeps the copy and, unless `quiet`, shows "Check Failed!".
    bool QueryBlock(bool quiet = false);

protected:
    // The save: the block built from the controls, sent as the frame's save.
    void SaveBlock(const std::vector<std::uint8_t>& block);

    int SliderPos(int id) const;
    void SetSliderPos(int id, int position);
    void SetSliderRange(int id, int minimum, int maximum);
    void SetReadOnly(std::initializer_list<int> ids);
    void FillNumbers(int id, int first, int last);

    std::vector<std::uint8_t> block_;

private:
    const UINT queryMessage_;
    const UINT saveMessage_;
};

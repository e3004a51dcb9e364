/*
 * Reads and writes the items of the output sequence without touching any window. An item stores
 * panes by channel: byte j after kPaneOffset holds the pane that shows channel j + 1, or
 * kNotShown. PaneEntries turns this into channels by pane for the controls, and StoreStep turns it
 * back. Channels are 1-based in pane entries, where 0 means an empty pane, and 0-based as byte
 * positions.
 */
#include "remotecfg/MainOutput.h"

#include <algorithm>
#include <cstring>

#include "core/LittleEndian.h"

namespace main_output {

// The order matters: ListedModes pairs the first seven entries with its thresholds by position,
// and ModeOfCode falls back to the first.
const std::vector<DisplayMode>& DisplayModes() {
    static const std::vector<DisplayMode> modes = {
        {0x10000, 1, 1, 1, "1X1"},   {0x20000, 4, 2, 2, "2X2"},    {0x40001, 6, 2, 3, "2X3"},
        {0x80001, 9, 3, 3, "3X3"},   {0x100002, 16, 4, 4, "4X4"},  {0x400004, 25, 5, 5, "5X5"},
        {0x800003, 36, 6, 6, "6X6"}, {0x1000000, 49, 7, 7, "7X7"}, {0x2000000, 64, 8, 8, "8X8"},
    };
    return modes;
}

const DisplayMode& ModeOfCode(std::uint32_t code) {
    for (const DisplayMode& mode : DisplayModes()) {
        if (mode.code == code) {
            return mode;
        }
    }
    return DisplayModes().front();
}

std::vector<DisplayMode> ListedModes(int channels) {
    const std::vector<DisplayMode>& all = DisplayModes();
    std::vector<DisplayMode> listed;
    // The least number of channels for each of the first seven modes. With 16 channels the list
    // runs from 1X1 to 4X4, and below 4 it is empty.
    const int thresholds[] = {4, 4, 8, 8, 16, 32, 32};
    for (std::size_t i = 0; i < 7; ++i) {
        if (channels >= thresholds[i]) {
            listed.push_back(all[i]);
        }
    }
    return listed;
}

int StepCount(int channels, int panes, int items) {
    if (channels <= 0 || panes <= 0) {
        return 0;
    }
    // Rounds up so that the last channels get a step of their own: 10 channels in 4 panes give 13
    // / 4 = 3 steps.
    return std::min((channels + panes - 1) / panes, std::min(items, kMaxItems));
}

std::vector<int> PaneEntries(const std::uint8_t* item, int panes, int channelLimit) {
    std::vector<int> entries(static_cast<std::size_t>(std::max(panes, 0)), 0);
    for (int j = 0; j < kPaneBytes; ++j) {
        const int pane = item[kPaneOffset + static_cast<std::size_t>(j)];
        // Skips panes outside the layout and channels the picker cannot offer. If two channels
        // name the same pane, the higher channel is the one returned.
        if (pane != kNotShown && pane < panes && j + 1 <= channelLimit) {
            entries[static_cast<std::size_t>(pane)] = j + 1;
        }
    }
    return entries;
}

bool StoreStep(std::uint8_t* item, const std::vector<int>& paneEntries, std::uint32_t code,
               std::uint16_t dwell, int choosable) {
    // Saved before the memset, because the loop below restores panes from it.
    std::uint8_t before[kPaneBytes];
    std::memcpy(before, item + kPaneOffset, kPaneBytes);
    le::StoreU16(item, dwell);
    le::StoreU32(item + 4, code);
    std::memset(item + kPaneOffset, kNotShown, kPaneBytes);
    // Channels above choosable cannot be picked, so their old pane is kept unless a picked channel
    // now uses it. With choosable 36, channel 40 in pane 1 survives if pane 1 is empty and is
    // dropped if pane 1 now shows channel 5.
    for (int j = std::max(choosable, 0); j < kPaneBytes; ++j) {
        const int pane = before[j];
        const bool taken = pane < static_cast<int>(paneEntries.size()) &&
                           paneEntries[static_cast<std::size_t>(pane)] > 0;
        if (pane != kNotShown && !taken) {
            item[kPaneOffset + static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(pane);
        }
    }
    bool unique = true;
    for (std::size_t pane = 0; pane < paneEntries.size(); ++pane) {
        const int channel = paneEntries[pane];
        if (channel <= 0 || channel > kPaneBytes) {
            continue;
        }
        std::uint8_t& byte = item[kPaneOffset + static_cast<std::size_t>(channel - 1)];
        if (byte == kNotShown) {
            byte = static_cast<std::uint8_t>(pane);
        } else {
            // A channel has one byte and so one pane. The first pane keeps it, and the false
            // result reports the second.
            unique = false;
        }
    }
    return unique;
}

void LayOutChannels(std::vector<std::uint8_t>& block, int steps, const DisplayMode& mode,
                    int channels) {
    for (int t = 0; t < steps; ++t) {
        const std::size_t at = static_cast<std::size_t>(t) * kItemBytes;
        // Stops at the end of the block, so a partial item is never written.
        if (at + kItemBytes > block.size()) {
            return;
        }
        std::uint8_t* item = block.data() + at;
        le::StoreU32(item + 4, mode.code);
        std::memset(item + kPaneOffset, kNotShown, kPaneBytes);
        for (int q = 0; q < mode.panes; ++q) {
            // With 4 panes, step 1 and pane 2 give 1 * 4 + 2 = 6, which is channel 7. In the last
            // step, panes past the final channel stay empty.
            const int channel = t * mode.panes + q;  // 0-based
            if (channel < channels && channel < kPaneBytes) {
                item[kPaneOffset + static_cast<std::size_t>(channel)] =
                    static_cast<std::uint8_t>(q);
            }
        }
    }
}

}  // namespace main_output

// The DVR_CFG_MAIN_OUTPUT block of a recorder's main output sequence: 136-byte steps of
// dwell time, channel count, split-mode code and, per channel, the pane it is shown in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace main_output {

inline constexpr std::size_t kItemBytes = 136;
inline constexpr int kMaxItems = 128;  // the steps the page edits
inline constexpr int kPaneBytes = 128;
inline constexpr std::size_t kPaneOffset = 8;
inline constexpr std::uint8_t kNotShown = 255;

struct DisplayMode {
    std::uint32_t code;
    int panes;
    int columns;
    int rows;
    const char* name;  // the mode list's text
};

// The modes of the mode list, in its order, and the two the list never offers.
const std::vector<DisplayMode>& DisplayModes();
// The mode of a code; a code the table does not hold is shown as one pane.
const DisplayMode& ModeOfCode(std::uint32_t code);
// The modes offered for a channel count.
std::vector<DisplayMode> ListedModes(int channels);
// Steps of a sequence: enough for every channel, at most the items there are.
int StepCount(int channels, int panes, int items);

// Pane of each channel of a step, as list entries: entry k shows channel k, 0 none.
// Channels above `channelLimit` (what the picker offers) stay none.
std::vector<int> PaneEntries(const std::uint8_t* item, int panes, int channelLimit);
// Writes a step: dwell, code and the panes' channels. False when a channel sits in two
// panes (the first keeps it). Channels above `choosable` (what the picker cannot offer) keep
// the pane they had unless that pane now shows a chosen channel.
bool StoreStep(std::uint8_t* item, const std::vector<int>& paneEntries, std::uint32_t code,
               std::uint16_t dwell, int choosable = kPaneBytes);
// Lays the channels out in order over the first `steps` steps of a new mode: pane q of step t
// shows channel t x panes + q + 1 while there is such a channel.
void LayOutChannels(std::vector<std::uint8_t>& block, int steps, const DisplayMode& mode,
                    int channels);

}  // namespace main_output

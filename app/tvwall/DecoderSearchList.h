#pragma once

// The decoders found by the search, in order of discovery, each with the probe rounds since
// its last reply. One MAC is one entry.

#include <string>
#include <vector>

#include "tvwall/DecoderSearchPacket.h"

class DecoderSearchList {
public:
    // Probe rounds without a reply after which a decoder is dropped on the next round.
    static constexpr int kMissLimit = 5;

    enum class Outcome {
        Ignored,    // not a reply
        Unchanged,  // known, the same bytes
        Changed,    // known, some byte differs: its row moves to the top
        Added,      // new: a row at the top
    };

    Outcome OnReply(const DecoderSearchPacket& reply);
    // One probe round: the MAC texts of the decoders dropped.
    std::vector<std::string> AgeOneRound();
    std::size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        DecoderSearchPacket packet;
        int misses = 0;
    };
    std::vector<Entry> entries_;
};

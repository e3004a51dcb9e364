/*
 * Keeps the decoders that answered the search: a reply refreshes or adds the entry with its MAC,
 * and each probe round ages all entries until the silent ones drop out.
 */
#include "tvwall/DecoderSearchList.h"

DecoderSearchList::Outcome DecoderSearchList::OnReply(const DecoderSearchPacket& reply) {
    if (!reply.IsReply()) {
        return Outcome::Ignored;
    }
    for (auto& entry : entries_) {
        if (entry.packet.Mac() == reply.Mac()) {
            entry.misses = 0;
            if (entry.packet == reply) {
                return Outcome::Unchanged;
            }
            entry.packet = reply;
            return Outcome::Changed;
        }
    }
    entries_.push_back({reply, 0});
    return Outcome::Added;
}

std::vector<std::string> DecoderSearchList::AgeOneRound() {
    std::vector<std::string> dropped;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Five silent rounds raise misses from 0 to 5; the sixth in a row drops the entry. A reply
        // in between starts the count again.
        if (it->misses < kMissLimit) {
            ++it->misses;
            ++it;
        } else {
            dropped.push_back(it->packet.MacText());
            it = entries_.erase(it);
        }
    }
    return dropped;
}

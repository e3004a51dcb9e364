/*
 * Hands out equal-sized records from one buffer, in order; the lock around the cursor gives
 * concurrent callers of Next different records.
 */
#include "corvane/RecordSearch.h"

namespace corvane {

RecordSearch::RecordSearch(SearchKind kind, std::vector<std::uint8_t> records,
                           std::size_t recordBytes, std::uint32_t count)
    : kind_(kind), records_(std::move(records)), recordBytes_(recordBytes), count_(count) {}

bool RecordSearch::Next(std::vector<std::uint8_t>* record) {
    std::lock_guard<std::mutex> guard(lock_);
    // The size test stops a count larger than the buffer from reading past its end.
    if (next_ >= count_ || (next_ + 1) * recordBytes_ > records_.size()) {
        return false;
    }
    auto begin = records_.begin() + static_cast<std::ptrdiff_t>(next_ * recordBytes_);
    record->assign(begin, begin + static_cast<std::ptrdiff_t>(recordBytes_));
    ++next_;
    return true;
}

}  // namespace corvane

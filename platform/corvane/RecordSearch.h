#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvane {

enum class SearchKind { Dates, Files, Events, Times };

// The answer of one record search, handed out record by record. The records are the
// protocol's wire records (RecDate, RecFileRecord, ...), checked when the search was opened.
class RecordSearch {
public:
    RecordSearch(SearchKind kind, std::vector<std::uint8_t> records, std::size_t recordBytes,
                 std::uint32_t count);

    SearchKind Kind() const { return kind_; }
    std::uint32_t Count() const { return count_; }
    // The next record's bytes (recordBytes of them); false after the last one.
    bool Next(std::vector<std::uint8_t>* record);

private:
    const SearchKind kind_;
    const std::vector<std::uint8_t> records_;
    const std::size_t recordBytes_;
    const std::uint32_t count_;
    std::mutex lock_;  // next_
    std::uint32_t next_ = 0;
};

}  // namespace corvane

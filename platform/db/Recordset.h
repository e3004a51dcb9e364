#pragma once

#include "db/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// The rows of one query, fetched whole when it is opened (a client-side cursor): the
// record count is known at once and the record set no longer needs its connection.
// Every field reads as text (integers in decimal) or NULL.
class Recordset {
public:
    using Row = std::vector<std::optional<std::string>>;

    Recordset(std::vector<std::string> fieldNames, std::vector<Row> rows);

    long RecordCount() const { return static_cast<long>(rows_.size()); }
    // Both are true for an empty record set; otherwise BOF is never true, as no move
    // goes before the first row.
    bool IsBOF() const { return rows_.empty(); }
    bool IsEOF() const { return position_ >= rows_.size(); }
    void MoveFirst() { position_ = 0; }
    // At the end it stays at the end.
    void MoveNext();

    int FieldCount() const { return static_cast<int>(field_names_.size()); }
    const std::string& FieldName(int index) const;

    // The field of the current row by name (compared ignoring ASCII case): nullopt in
    // *value for NULL. False, with the reason, when there is no current row or no such
    // field.
    bool GetField(std::string_view name, std::optional<std::string>* value, Error* error) const;

private:
    std::vector<std::string> field_names_;
    std::vector<Row> rows_;
    std::size_t position_ = 0;
};

}  // namespace db

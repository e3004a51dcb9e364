/*
 * Steps a cursor over rows fetched beforehand and looks up fields of the current row by column
 * name. Names and rows are moved in at construction and not altered here, so position_ is the only
 * state that changes. A failed lookup leaves both the cursor and the caller's value as they were.
 */
#include "db/Recordset.h"

#include <sqlite3.h>

namespace db {

namespace {

// Folds only A to Z, whatever the locale: "NUMBER" matches "number", while bytes of a UTF-8 name
// above 0x7F must be equal.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

void SetError(Error* error, std::string description) {
    if (error != nullptr) {
        error->code = SQLITE_ERROR;
        error->systemError = 0;
        error->description = std::move(description);
        error->message = sqlite3_errstr(SQLITE_ERROR);
        error->source = "Recordset";
    }
}

}  // namespace

Recordset::Recordset(std::vector<std::string> fieldNames, std::vector<Row> rows)
    : field_names_(std::move(fieldNames)), rows_(std::move(rows)) {}

void Recordset::MoveNext() {
    // position_ stops at rows_.size(), the value IsEOF tests for.
    if (position_ < rows_.size()) {
        ++position_;
    }
}

const std::string& Recordset::FieldName(int index) const {
    static const std::string empty;
    if (index < 0 || static_cast<std::size_t>(index) >= field_names_.size()) {
        return empty;
    }
    return field_names_[static_cast<std::size_t>(index)];
}

bool Recordset::GetField(std::string_view name, std::optional<std::string>* value,
                         Error* error) const {
    if (IsEOF()) {
        SetError(error, "No current record.");
        return false;
    }
    // With duplicate column names the first one wins.
    for (std::size_t i = 0; i < field_names_.size(); ++i) {
        if (EqualIgnoringAsciiCase(field_names_[i], name)) {
            // A null value pointer merely asks whether the field exists; a row shorter than the
            // name list reads as NULL.
            if (value != nullptr) {
                *value = i < rows_[position_].size() ? rows_[position_][i] : std::nullopt;
            }
            return true;
        }
    }
    SetError(error, "Item cannot be found in the collection: " + std::string(name) + ".");
    return false;
}

}  // namespace db

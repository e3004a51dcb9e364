#pragma once

#include <cstdint>
#include <string>

namespace db {

// One parameter value bound to a '?' placeholder of a statement: NULL, an integer or a
// text (UTF-8, any bytes).
class Value {
public:
    enum class Kind { Null, Integer, Text };

    Value() = default;
    Value(int integer) : kind_(Kind::Integer), integer_(integer) {}
    Value(std::int64_t integer) : kind_(Kind::Integer), integer_(integer) {}
    Value(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    // A null pointer binds NULL.
    Value(const char* text);

    static Value Null() { return Value(); }

    Kind kind() const { return kind_; }
    std::int64_t integer() const { return integer_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_ = Kind::Null;
    std::int64_t integer_ = 0;
    std::string text_;
};

// A failure of the database layer, in the terms a caller shows to the operator.
struct Error {
    int code = 0;             // the engine's result code, 0 when none
    int systemError = 0;      // the operating system's error number behind it, 0 when none
    std::string description;  // what went wrong, in detail
    std::string message;      // the engine's text for the result code
    std::string source;       // who raised it
};

}  // namespace db

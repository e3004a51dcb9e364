/*
 * Copies a C string into a text value; null stays NULL.
 */
#include "db/Value.h"

namespace db {

Value::Value(const char* text) {
    if (text != nullptr) {
        kind_ = Kind::Text;
        text_ = text;
    }
}

}  // namespace db

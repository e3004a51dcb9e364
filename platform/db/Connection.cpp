/*
 * Opens an SQLite database named by a connection string and runs single, parameterised statements
 * on it. Open finds the path, creates the file if asked, and publishes the handle only once the
 * database has proved readable. Execute and OpenRecordset both go through Prepare, then step the
 * statement to its end and finalize it before returning. Failures are reported by the return
 * value, with details in an optional Error.
 */
#include "db/Connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace db {

namespace {

constexpr const char* kSource = "SQLite";

// Strips spaces and tabs only. Text made up of nothing else gives an empty string.
std::string Trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// through.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

void SetError(Error* error, int code, int systemError, std::string description) {
    // Callers may pass null when they don't want details. The message is the general text for the
    // code, while the description tells of this particular failure.
    if (error != nullptr) {
        error->code = code;
        error->systemError = systemError;
        error->description = std::move(description);
        error->message = sqlite3_errstr(code);
        error->source = kSource;
    }
}

// The engine's own account of the last failure on `handle`.
void SetEngineError(Error* error, sqlite3* handle, int code) {
    // Without a handle, the passed code is all there is to report. With one, the handle's extended
    // code replaces it.
    if (handle == nullptr) {
        SetError(error, code, 0, sqlite3_errstr(code));
        return;
    }
    // The handle remembers only its latest failure, so this must run before another call on it can
    // overwrite the details.
    SetError(error, sqlite3_extended_errcode(handle), sqlite3_system_errno(handle),
             sqlite3_errmsg(handle));
}

// Prepares exactly one statement and binds the parameters; null on failure.
sqlite3_stmt* Prepare(sqlite3* handle, const std::string& sql, const std::vector<Value>& parameters,
                      Error* error) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int result =
        sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail);
    if (result != SQLITE_OK) {
        SetEngineError(error, handle, result);
        sqlite3_finalize(statement);
        return nullptr;
    }
    // SQLite reports success with a null statement when the text is empty or holds just blanks or
    // comments.
    if (statement == nullptr) {
        SetError(error, SQLITE_MISUSE, 0, "The command text holds no statement.");
        return nullptr;
    }
    // The tail begins after the first statement. "SELECT 1; " passes, while "SELECT 1; SELECT 2"
    // is refused, since the second part would otherwise be silently skipped. A comment after the
    // semicolon is refused as well.
    if (tail != nullptr && std::string(tail).find_first_not_of(" \t\r\n;") != std::string::npos) {
        sqlite3_finalize(statement);
        SetError(error, SQLITE_MISUSE, 0, "The command text holds more than one statement.");
        return nullptr;
    }
    int placeholders = sqlite3_bind_parameter_count(statement);
    // SQLite treats an unbound parameter as NULL, so a missing value would run with wrong data
    // instead of failing.
    if (placeholders != static_cast<int>(parameters.size())) {
        sqlite3_finalize(statement);
        SetError(error, SQLITE_RANGE, 0,
                 "The statement has " + std::to_string(placeholders) + " parameters, " +
                     std::to_string(parameters.size()) + " values were given.");
        return nullptr;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers parameters from 1, the vector from 0.
        int index = static_cast<int>(i) + 1;
        const Value& value = parameters[i];
        switch (value.kind()) {
            case Value::Kind::Null:
                result = sqlite3_bind_null(statement, index);
                break;
            case Value::Kind::Integer:
                result = sqlite3_bind_int64(statement, index, value.integer());
                break;
            case Value::Kind::Text:
                // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not
                // depend on the caller's values staying alive.
                result = sqlite3_bind_text64(statement, index, value.text().data(),
                                             value.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
        }
        if (result != SQLITE_OK) {
            SetEngineError(error, handle, result);
            sqlite3_finalize(statement);
            return nullptr;
        }
    }
    return statement;
}

}  // namespace

// Walks the key=value pairs from left to right and returns the first data source, or an empty
// string if there is none. In "Mode=x;Data Source='a;b.db'" the first pair is passed over, and the
// quotes keep the semicolon inside the second value, giving a;b.db.
std::string GetConnectionDataSource(const std::string& connectionString) {
    std::size_t position = 0;
    while (position < connectionString.size()) {
        std::size_t equals = connectionString.find('=', position);
        if (equals == std::string::npos) {
            break;
        }
        std::string key = Lower(Trim(connectionString.substr(position, equals - position)));
        std::size_t valueBegin = connectionString.find_first_not_of(" \t", equals + 1);
        std::string value;
        std::size_t next = connectionString.size();
        if (valueBegin != std::string::npos &&
            (connectionString[valueBegin] == '"' || connectionString[valueBegin] == '\'')) {
            char quote = connectionString[valueBegin];
            std::size_t close = connectionString.find(quote, valueBegin + 1);
            // An unclosed quote takes the rest of the string as the value.
            if (close == std::string::npos) {
                close = connectionString.size();
            }
            value = connectionString.substr(valueBegin + 1, close - valueBegin - 1);
            // The search for the separator starts at the closing quote, so semicolons inside the
            // value are not taken for it. Text between the quote and the separator is dropped.
            std::size_t semicolon = connectionString.find(';', close);
            next = semicolon == std::string::npos ? connectionString.size() : semicolon + 1;
        } else {
            std::size_t semicolon = connectionString.find(';', equals + 1);
            std::size_t end = semicolon == std::string::npos ? connectionString.size() : semicolon;
            value = Trim(connectionString.substr(equals + 1, end - equals - 1));
            next = semicolon == std::string::npos ? connectionString.size() : semicolon + 1;
        }
        if (key == "data source") {
            return value;
        }
        position = next;
    }
    return std::string();
}

Connection::~Connection() {
    Close();
}

void Connection::SetCommandTimeout(int seconds) {
    command_timeout_s_ = seconds;
    // While closed, the value is just stored, and the next Open applies it. SQLite takes
    // milliseconds.
    if (handle_ != nullptr) {
        sqlite3_busy_timeout(handle_, command_timeout_s_ * 1000);
    }
}

bool Connection::Open(const std::string& connectionString, OpenMode mode, Error* error,
                      bool* created) {
    // Any earlier connection is given up first, so a failed Open leaves the object closed, not on
    // its old database.
    Close();
    if (created != nullptr) {
        *created = false;
    }
    std::string path = GetConnectionDataSource(connectionString);
    // SQLite would accept an empty name and open a temporary database, so it has to be stopped
    // here.
    if (path.empty()) {
        SetError(error, SQLITE_CANTOPEN, 0, "The connection string names no data source.");
        return false;
    }
    if (mode == OpenMode::CreateIfMissing) {
        // Created here rather than by the engine so that it never exists with wider rights;
        // the engine gives its journal the rights of the database file.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // O_EXCL makes this fail for an existing file, which then keeps its rights and is not
        // reported as created. Other failures are left for the open below to report. Once set,
        // created stays true even if that open fails.
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
            if (created != nullptr) {
                *created = true;
            }
        }
    }
    sqlite3* handle = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file is an error and is never created by the engine
    // with default rights.
    int result = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_extended_result_codes(handle, 1);
        // The connection timeout covers the first read of the file; the command timeout replaces
        // it once the database is open.
        sqlite3_busy_timeout(handle, connection_timeout_s_ * 1000);
        // The header is read lazily; read it now so a file that is not a database, or a
        // folder, fails to open rather than at the first statement.
        result =
            sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (result != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and null only when it could not
        // allocate one. The details are copied out before the handle is closed, because the error
        // text belongs to it.
        int systemError = handle != nullptr ? sqlite3_system_errno(handle) : errno;
        std::string description = handle != nullptr ? sqlite3_errmsg(handle) : "out of memory";
        SetError(error, handle != nullptr ? sqlite3_extended_errcode(handle) : result, systemError,
                 description);
        sqlite3_close_v2(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, command_timeout_s_ * 1000);
    handle_ = handle;
    return true;
}

void Connection::Close() {
    if (handle_ != nullptr) {
        sqlite3_close_v2(handle_);
        // Clearing the handle makes a second Close harmless, so Open and the destructor can call
        // it in any state.
        handle_ = nullptr;
    }
}

bool Connection::Execute(const std::string& sql, const std::vector<Value>& parameters,
                         Error* error) {
    if (handle_ == nullptr) {
        SetError(error, SQLITE_MISUSE, 0, "The connection is closed.");
        return false;
    }
    sqlite3_stmt* statement = Prepare(handle_, sql, parameters, error);
    if (statement == nullptr) {
        return false;
    }
    int result = SQLITE_ROW;
    // Rows are stepped over and discarded, so a statement that returns some still runs to its end.
    // Any result other than SQLITE_ROW ends the loop, and only SQLITE_DONE counts as success.
    while (result == SQLITE_ROW) {
        result = sqlite3_step(statement);
    }
    if (result != SQLITE_DONE) {
        SetEngineError(error, handle_, result);
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_finalize(statement);
    return true;
}

// Reads the whole result into memory, so the Recordset needs neither the statement nor the
// connection afterwards. A query without rows gives a Recordset with column names and no rows;
// null means failure.
std::unique_ptr<Recordset> Connection::OpenRecordset(const std::string& sql,
                                                     const std::vector<Value>& parameters,
                                                     Error* error) {
    if (handle_ == nullptr) {
        SetError(error, SQLITE_MISUSE, 0, "The connection is closed.");
        return nullptr;
    }
    sqlite3_stmt* statement = Prepare(handle_, sql, parameters, error);
    if (statement == nullptr) {
        return nullptr;
    }
    int columns = sqlite3_column_count(statement);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        names.emplace_back(name != nullptr ? name : "");
    }
    std::vector<Recordset::Row> rows;
    int result = sqlite3_step(statement);
    while (result == SQLITE_ROW) {
        Recordset::Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            // The type is tested before the text is fetched, so that NULL is stored as nullopt and
            // stays distinct from an empty string.
            if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
                continue;
            }
            const unsigned char* text = sqlite3_column_text(statement, i);
            // Must follow sqlite3_column_text, which may convert the value: the integer 42 becomes
            // "42" with length 2. Using the length also keeps any zero bytes inside the text.
            int bytes = sqlite3_column_bytes(statement, i);
            row.emplace_back(text == nullptr ? std::string()
                                             : std::string(reinterpret_cast<const char*>(text),
                                                           static_cast<std::size_t>(bytes)));
        }
        rows.push_back(std::move(row));
        result = sqlite3_step(statement);
    }
    // An error part way through discards the rows already read, so a caller never gets a partial
    // result.
    if (result != SQLITE_DONE) {
        SetEngineError(error, handle_, result);
        sqlite3_finalize(statement);
        return nullptr;
    }
    sqlite3_finalize(statement);
    return std::make_unique<Recordset>(std::move(names), std::move(rows));
}

}  // namespace db

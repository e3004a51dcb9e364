#pragma once

#include "db/Recordset.h"
#include "db/Value.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace db {

// The value of the "Data Source" key of an OLE DB style connection string
// ("Provider=...;Data Source=<path>;..."): keys compared ignoring case, spaces around
// keys and values dropped, a value may be quoted with " or ' to hold ';'. Empty when
// the key is missing.
std::string GetConnectionDataSource(const std::string& connectionString);

// One connection to a database file, used by one thread at a time. The data source of
// the connection string is the file; every other key (provider, user id, database
// password) has no meaning for SQLite and is ignored.
class Connection {
public:
    enum class OpenMode {
        Existing,         // the file must exist
        CreateIfMissing,  // a missing file is created, empty, with mode 0600
    };

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // How long opening, and each statement, waits for another connection's lock.
    void SetConnectionTimeout(int seconds) { connection_timeout_s_ = seconds; }
    void SetCommandTimeout(int seconds);

    // Opens the file and reads its header, so a file that is not a database fails here.
    // *created (when given) tells whether this call created the file.
    bool Open(const std::string& connectionString, OpenMode mode, Error* error,
              bool* created = nullptr);
    bool IsOpen() const { return handle_ != nullptr; }
    void Close();

    // Runs one statement; rows it yields are dropped. `parameters` are bound in order to
    // its '?' placeholders and must match their number.
    bool Execute(const std::string& sql, const std::vector<Value>& parameters, Error* error);

    // Runs one query and fetches all its rows; null, with the reason, on failure.
    std::unique_ptr<Recordset> OpenRecordset(const std::string& sql,
                                             const std::vector<Value>& parameters, Error* error);

private:
    sqlite3* handle_ = nullptr;
    int connection_timeout_s_ = 15;
    int command_timeout_s_ = 30;
};

}  // namespace db

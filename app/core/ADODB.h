#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The two local databases, "config/SysDB.mdb" (users) and "config/SysLog.mdb" (operation
// and alarm log) under the program folder. They are SQLite files, created with their
// tables on first open when missing.
std::string GetSysDBPath();
std::string GetSysLogPath();

// The connection string of a database file. It names the file only: SQLite files carry
// no password, so the database password setting below does not go into it.
std::string MakeDatabaseConnectionString(const std::string& path);

// The password the installed database files were once protected with. It stays a
// setting with its default value; nothing reads it.
inline constexpr const char* kDefaultDatabasePassword = "HgRfDsKaLu[}";
std::string GetDatabasePasswordSetting();
void SetDatabasePasswordSetting(const std::string& password);

// Rights of the first account of a new user database: every right bit.
inline constexpr int kFirstAccountRights = 0x1FFFF;

// Shows a failure of the local databases to the operator: the window framework's message
// box (OK, the application's title) while its application object exists, else standard
// error. Any thread.
void ShowDatabaseMessage(const std::string& text);
// Sends the messages to `handler` instead (tests); an empty handler restores standard
// error. The handler may be called on any thread.
void SetDatabaseMessageHandler(std::function<void(const std::string& text)> handler);

// Reads a field of the current row as text into *text; a NULL leaves *text as it was.
// False, with the reason, when the field cannot be read.
bool GetFieldText(const db::Recordset& records, std::string_view name, std::string* text,
                  db::Error* error);

// A connection to one local database for the length of one function: each user makes
// one on its stack, opens it, runs its statements and lets it go. Any thread may do so.
class CADODB {
public:
    CADODB();
    virtual ~CADODB();
    CADODB(const CADODB&) = delete;
    CADODB& operator=(const CADODB&) = delete;

    // Opens the data source of the connection string. SysDB.mdb and SysLog.mdb are
    // created with their tables when missing; any other file must exist. A failure is
    // shown with the file's path and the reason.
    bool Open(const std::string& connectionString);

    // Runs one statement that returns no rows, `parameters` bound in order to its '?'
    // placeholders; every text a statement carries goes this way, never into its text.
    bool Execute(const std::string& sql, const std::vector<db::Value>& parameters = {});

    // Runs one query, with parameters as Execute, and keeps its rows (replacing the record
    // set held before). Null when no connection is open (silently) or the query fails
    // (shown).
    std::shared_ptr<db::Recordset> OpenRecordset(const std::string& sql,
                                                 const std::vector<db::Value>& parameters = {});

    void Close();

private:
    std::unique_ptr<db::Connection> connection_;
    std::shared_ptr<db::Recordset> recordset_;
};

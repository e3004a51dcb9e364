/*
 * Opens, creates and queries the local SQLite files and reports their failures to the operator.
 * Open takes the file path out of the connection string and looks its file name up in a list of
 * schemas: a match may be created and gets its table and first row, while another file must
 * already exist. Statements then run on the connection that Open stored, so they fail until it has
 * succeeded. CADODB hands errors of the db layer to ShowDatabaseMessage, which picks a handler, a
 * message box or standard error. The message handler and the password setting are shared between
 * threads under one mutex.
 */
#include "core/ADODB.h"

#include "core/CoreMessageBox.h"
#include "core/Utilities.h"
#include "winui/MessageBox.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

// The tables a local database is created with, found by the file's name.
struct LocalDatabaseSchema {
    const char* fileName;
    // The table whose presence decides whether the whole schema counts as created; if it exists,
    // no statement and no seed row is run.
    const char* tableName;
    std::vector<const char*> statements;
    // The row a new table starts with (none when empty), bound to `seedStatement`.
    const char* seedStatement;
    std::vector<db::Value> seedValues;
};

const std::vector<LocalDatabaseSchema>& LocalDatabaseSchemas() {
    static const std::vector<LocalDatabaseSchema> schemas = {
        {"SysDB.mdb",
         "C_USER_CONFIG_INFO",
         {"CREATE TABLE C_USER_CONFIG_INFO (User_Name TEXT, User_Password TEXT, "
          "User_Level INTEGER, User_Right INTEGER, User_Login INTEGER)"},
         "INSERT INTO C_USER_CONFIG_INFO (User_Name, User_Password, User_Level, User_Right, "
         "User_Login) VALUES (?, ?, ?, ?, ?)",
         // The first account: the administrator, with an empty password.
         {"admin", "", 1, kFirstAccountRights, 0}},
        {"SysLog.mdb",
         "C_LOG_INFO",
         {"CREATE TABLE C_LOG_INFO (Log_Time TEXT, Log_Operate_User TEXT, "
          "Log_Major_Type INTEGER, Log_Minor_Type INTEGER, Log_Content TEXT)",
          // Searches and purges go by time; rows of one second stay in insertion order.
          "CREATE INDEX C_LOG_INFO_Log_Time ON C_LOG_INFO (Log_Time)"},
         nullptr,
         {}},
    };
    return schemas;
}

// Matches the last path component alone, case-sensitively, so "SysDB.mdb" in whatever folder gets
// the user schema. The pointer stays valid because the list is a function-local static that is not
// changed after it is built.
const LocalDatabaseSchema* FindLocalDatabaseSchema(const std::string& path) {
    std::string fileName = std::filesystem::path(path).filename().string();
    for (const LocalDatabaseSchema& schema : LocalDatabaseSchemas()) {
        if (fileName == schema.fileName) {
            return &schema;
        }
    }
    return nullptr;
}

// The result says whether the query ran, and *exists holds the answer; on false *exists is left as
// it was.
bool TableExists(db::Connection& connection, const char* table, bool* exists, db::Error* error) {
    std::unique_ptr<db::Recordset> records = connection.OpenRecordset(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {table}, error);
    if (records == nullptr) {
        return false;
    }
    *exists = records->RecordCount() > 0;
    return true;
}

// Creates the tables of a new (or emptied) database in one transaction, so that
// connections opening it at the same time create them once.
bool EnsureSchema(db::Connection& connection, const LocalDatabaseSchema& schema, db::Error* error) {
    bool exists = false;
    if (!TableExists(connection, schema.tableName, &exists, error)) {
        return false;
    }
    if (exists) {
        return true;
    }
    // BEGIN IMMEDIATE takes SQLite's write lock at once. The check above ran without it, so
    // another connection may have created the table in between; the check is repeated below under
    // the lock.
    if (!connection.Execute("BEGIN IMMEDIATE", {}, error)) {
        return false;
    }
    bool ok = TableExists(connection, schema.tableName, &exists, error);
    if (ok && !exists) {
        for (const char* statement : schema.statements) {
            // After the first failure the remaining statements are skipped, so `error` keeps the
            // reason of the one that failed.
            ok = ok && connection.Execute(statement, {}, error);
        }
        if (ok && schema.seedStatement != nullptr) {
            ok = connection.Execute(schema.seedStatement, schema.seedValues, error);
        }
    }
    // Also ends the transaction when the second check found the table and nothing was written.
    if (ok && connection.Execute("COMMIT", {}, error)) {
        return true;
    }
    // The rollback gets its own error object, so that the caller still sees why the creation
    // failed.
    db::Error ignored;
    connection.Execute("ROLLBACK", {}, &ignored);
    return false;
}

// Measures first, then prints: a text of 3 characters gets a buffer of 4, because snprintf writes
// a terminator, and is cut back to 3. The values go through C varargs, so pass `const char*` and
// numbers, not std::string.
std::string FormatText(const char* format, auto... values) {
    int length = std::snprintf(nullptr, 0, format, values...);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, values...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Guards the two settings below; hold it only to copy or replace them.
std::mutex g_settings_lock;
std::string g_database_password = kDefaultDatabasePassword;
std::function<void(const std::string&)> g_message_handler;

}  // namespace

std::string GetSysDBPath() {
    return GetProgramFolder() + "config/SysDB.mdb";
}

std::string GetSysLogPath() {
    return GetProgramFolder() + "config/SysLog.mdb";
}

std::string MakeDatabaseConnectionString(const std::string& path) {
    // A path holding the separator is quoted, so that it stays one value.
    std::string source = path;
    if (path.find(';') != std::string::npos) {
        // For example, /a;b becomes "/a;b" in double quotes; a path that itself holds a double
        // quote is put in single quotes instead.
        source = path.find('"') == std::string::npos ? "\"" + path + "\"" : "'" + path + "'";
    }
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + source + ";user id=admin";
}

std::string GetDatabasePasswordSetting() {
    std::lock_guard guard(g_settings_lock);
    return g_database_password;
}

void SetDatabasePasswordSetting(const std::string& password) {
    std::lock_guard guard(g_settings_lock);
    g_database_password = password;
}

void ShowDatabaseMessage(const std::string& text) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard guard(g_settings_lock);
        // The handler is copied and then called without the lock, so it may itself use the
        // functions here that take g_settings_lock.
        handler = g_message_handler;
    }
    if (handler) {
        handler(text);
        return;
    }
    // AfxMessageBox returns 0 when no box could be shown; the text then still reaches standard
    // error.
    if (HasWindowApplication() && AfxMessageBox(text.c_str(), MB_OK) > 0) {
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

void SetDatabaseMessageHandler(std::function<void(const std::string& text)> handler) {
    std::lock_guard guard(g_settings_lock);
    g_message_handler = std::move(handler);
}

bool GetFieldText(const db::Recordset& records, std::string_view name, std::string* text,
                  db::Error* error) {
    std::optional<std::string> value;
    if (!records.GetField(name, &value, error)) {
        return false;
    }
    // A NULL field is a success that leaves *text alone, so the caller must give it a starting
    // value. A null `text` only tests that the field can be read.
    if (value.has_value() && text != nullptr) {
        *text = std::move(*value);
    }
    return true;
}

// SQLite needs no per-thread set-up, so construction only starts closed.
CADODB::CADODB() = default;

CADODB::~CADODB() {
    Close();
}

bool CADODB::Open(const std::string& connectionString) {
    // The old connection goes first, so a failed Open leaves the object without a connection
    // rather than with the previous one.
    if (connection_ != nullptr) {
        connection_->Close();
        connection_.reset();
    }
    auto connection = std::make_unique<db::Connection>();
    connection->SetConnectionTimeout(5);

    std::string path = db::GetConnectionDataSource(connectionString);
    const LocalDatabaseSchema* schema = FindLocalDatabaseSchema(path);
    if (schema != nullptr) {
        // Only the last folder level is created, open to its owner alone. The result of mkdir is
        // not looked at; the open below decides success.
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        if (!folder.empty() && !std::filesystem::exists(folder, ignored)) {
            ::mkdir(folder.c_str(), 0700);
        }
    }
    db::Error error;
    bool opened = connection->Open(connectionString,
                                   schema != nullptr ? db::Connection::OpenMode::CreateIfMissing
                                                     : db::Connection::OpenMode::Existing,
                                   &error);
    // A file that opens but cannot get its tables counts as not opened, and is reported through
    // the same message with the error from EnsureSchema.
    if (opened && schema != nullptr && !EnsureSchema(*connection, *schema, &error)) {
        connection->Close();
        opened = false;
    }
    if (!opened) {
        ShowDatabaseMessage(FormatText("open db open :%s err:%d--Des:%s-ErrMsg:%s--:%s",
                                       path.c_str(), error.systemError, error.description.c_str(),
                                       error.message.c_str(), error.source.c_str()));
        return false;
    }
    // Stored only now, so the other methods never see a connection whose schema is incomplete.
    connection_ = std::move(connection);
    return true;
}

bool CADODB::Execute(const std::string& sql, const std::vector<db::Value>& parameters) {
    if (connection_ == nullptr) {
        ShowDatabaseMessage("Excute db Conn null.");
        return false;
    }
    db::Error error;
    if (!connection_->Execute(sql, parameters, &error)) {
        ShowDatabaseMessage(error.description);
        return false;
    }
    return true;
}

std::shared_ptr<db::Recordset> CADODB::OpenRecordset(const std::string& sql,
                                                     const std::vector<db::Value>& parameters) {
    if (connection_ == nullptr) {
        return nullptr;
    }
    // Dropped before the query runs, so after a failure no old rows are held. A caller that kept
    // the earlier pointer still owns its rows.
    recordset_.reset();
    db::Error error;
    std::unique_ptr<db::Recordset> records = connection_->OpenRecordset(sql, parameters, &error);
    if (records == nullptr) {
        ShowDatabaseMessage(error.description);
        return nullptr;
    }
    recordset_ = std::move(records);
    return recordset_;
}

// Lets go of the rows before the connection. Calling it again does nothing, which lets the
// destructor call it after an explicit Close.
void CADODB::Close() {
    recordset_.reset();
    if (connection_ != nullptr) {
        connection_->Close();
        connection_.reset();
    }
}

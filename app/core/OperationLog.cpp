/*
 * Adds one row per call to the C_LOG_INFO table, stamped with the local time and a user name from
 * a replaceable callback. If the database does not open, the entry is dropped silently.
 */
#include "core/OperationLog.h"

#include "core/ADODB.h"

#include <atomic>

namespace {

std::atomic<OperationLogUserSource> g_user_source{nullptr};

}  // namespace

std::string FormatLogTime(const struct tm& localTime) {
    char text[64] = {};
    // Zero-padded, as in 2024/03/05 07:08:09, so sorting the text also sorts by time.
    std::size_t length = std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &localTime);
    return std::string(text, length);
}

void SetOperationLogUserSource(OperationLogUserSource source) {
    g_user_source.store(source);
}

void WriteOperationLog(const OperationLogEntry& entry) {
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(GetSysLogPath()))) {
        return;
    }
    // Loaded once, so the null check and the call use the same pointer.
    OperationLogUserSource source = g_user_source.load();
    std::string userName = source != nullptr ? source() : std::string();

    std::time_t now = std::time(nullptr);
    struct tm localTime {};
    localtime_r(&now, &localTime);

    database.Execute(
        "INSERT INTO C_LOG_INFO (Log_Time, Log_Operate_User, Log_Major_Type, Log_Minor_Type, "
        "Log_Content) VALUES (?, ?, ?, ?, ?)",
        {FormatLogTime(localTime), userName, entry.majorType, entry.minorType, entry.content});
}

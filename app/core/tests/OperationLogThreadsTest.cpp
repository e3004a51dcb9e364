/*
 * Runs several threads against databases that are being created at that moment, joins them, and
 * then checks the result from the main thread. Log rows carry their thread's number and their
 * position in it, so a lost or reordered row can be told from the content alone.
 */
#include "core/OperationLog.h"

#include "core/testing/LocalDatabaseFixture.h"

#include <map>
#include <thread>

namespace {

// Returns a constant, so calls from several threads share no variable.
std::string ThreadUser() {
    return "alarm";
}

using OperationLogThreadsTest = LocalDatabaseFixture;

}  // namespace

// The windows and the recorder's alarm thread write at the same time, each through its
// own connection; the first writers also race to create the database.
TEST_F(OperationLogThreadsTest, RowsWrittenFromSeveralThreadsAtOnceAllArrive) {
    // Installed before the first thread starts and removed after the last join, so no writer sees
    // it change.
    SetOperationLogUserSource(&ThreadUser);
    constexpr int kThreads = 6;
    constexpr int kRowsPerThread = 15;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kRowsPerThread; ++i) {
                // The content "3:7" is row 7 of thread 3; even threads write alarms, odd ones
                // operations.
                WriteOperationLog({t % 2 == 0 ? LOG_MAJOR_ALARM : LOG_MAJOR_OPERATION, 1,
                                   std::to_string(t) + ":" + std::to_string(i)});
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    SetOperationLogUserSource(nullptr);
    EXPECT_TRUE(TakeMessages().empty());

    CADODB database;
    ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysLogPath())));
    std::shared_ptr<db::Recordset> records =
        database.OpenRecordset("select * from C_LOG_INFO order by rowid");
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->RecordCount(), kThreads * kRowsPerThread);
    // A missing entry starts at 0, so each thread's first row must be 0, and "3:7" is accepted
    // only straight after "3:6". Rows of different threads may interleave freely.
    std::map<int, int> nextRowOfThread;
    for (; !records->IsEOF(); records->MoveNext()) {
        std::string content, user;
        db::Error error;
        ASSERT_TRUE(GetFieldText(*records, "Log_Content", &content, &error));
        ASSERT_TRUE(GetFieldText(*records, "Log_Operate_User", &user, &error));
        EXPECT_EQ(user, "alarm");
        int thread = std::stoi(content.substr(0, content.find(':')));
        int row = std::stoi(content.substr(content.find(':') + 1));
        EXPECT_EQ(row, nextRowOfThread[thread]) << content;  // each thread's rows in order
        // Continues from the row found, so one gap fails once and not for every later row.
        nextRowOfThread[thread] = row + 1;
    }
    EXPECT_EQ(nextRowOfThread.size(), static_cast<std::size_t>(kThreads));

    CADODB users;
    ASSERT_TRUE(users.Open(MakeDatabaseConnectionString(GetSysDBPath())));
}

// Several threads opening a new user database at once seed its first account once.
TEST_F(OperationLogThreadsTest, ANewUserDatabaseOpenedByManyThreadsGetsOneFirstAccount) {
    std::vector<std::thread> openers;
    for (int t = 0; t < 6; ++t) {
        openers.emplace_back([] {
            CADODB database;
            EXPECT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysDBPath())));
        });
    }
    for (std::thread& opener : openers) {
        opener.join();
    }
    EXPECT_TRUE(TakeMessages().empty());
    CADODB database;
    // This further open must not add an account either.
    ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysDBPath())));
    std::shared_ptr<db::Recordset> records =
        database.OpenRecordset("select * from C_USER_CONFIG_INFO where User_Name = ?", {"admin"});
    ASSERT_NE(records, nullptr);
    // Two would mean that two threads each found the table empty and both inserted; none, that
    // nobody seeded it.
    EXPECT_EQ(records->RecordCount(), 1);
}

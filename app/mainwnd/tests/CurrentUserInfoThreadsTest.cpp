/*
 * Lets one thread read the shared login record and write log rows while another replaces the
 * record 2000 times. SetLogin alone drives it, so neither name needs an account. Mixed records are
 * caught in the reader's loop, and the log table is searched for foreign names once both threads
 * are done.
 */
#include "mainwnd/CurrentUserInfo.h"

#include "core/OperationLog.h"

#include "UserDatabaseFixture.h"

#include <atomic>
#include <thread>

namespace {

using CurrentUserThreadsTest = UserDatabaseFixture;

}  // namespace

// The alarm thread reads the record (and writes log rows with it) while the UI thread
// replaces it after a password change: every read sees one whole record.
TEST_F(CurrentUserThreadsTest, ReadersNeverSeeAHalfReplacedRecord) {
    // The names differ in length as well as in text, so a partly copied name equals neither.
    const std::string first = "first";
    const std::string second = "a-much-longer-second-user-name";
    // Set before the reader starts, so its first read already finds one of the two pairs.
    GetCurrentUserInfo()->SetLogin(first, "pw1");
    std::atomic<bool> running{true};
    std::thread reader([&] {
        int reads = 0;
        // Reads at least 50 times even if the writer finishes first, which also guarantees five
        // log rows.
        while (running.load() || reads < 50) {
            LocalUserInfo info{};
            GetCurrentUserInfo()->GetInfo(&info);
            std::string name = info.userName;
            std::string password = info.password;
            EXPECT_TRUE((name == first && password == "pw1") ||
                        (name == second && password == "pw2"))
                << name << " / " << password;
            if (reads % 10 == 0) {
                WriteOperationLog({LOG_MAJOR_ALARM, LOG_ALARM_SENSOR, "sensor"});
            }
            ++reads;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        if (i % 2 == 0) {
            GetCurrentUserInfo()->SetLogin(second, "pw2");
        } else {
            GetCurrentUserInfo()->SetLogin(first, "pw1");
        }
    }
    running.store(false);
    // The log is queried after the join, when no more rows can arrive.
    reader.join();
    EXPECT_TRUE(TakeMessages().empty());

    CADODB database;
    ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysLogPath())));
    std::shared_ptr<db::Recordset> records = database.OpenRecordset(
        "select count(*) as n from C_LOG_INFO where Log_Operate_User not in (?, ?)",
        {first, second});
    ASSERT_NE(records, nullptr);
    std::string count;
    db::Error error;
    EXPECT_TRUE(GetFieldText(*records, "n", &count, &error));
    EXPECT_EQ(count, "0");
}

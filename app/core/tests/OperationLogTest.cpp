/*
 * Writes operation log rows through WriteOperationLog and reads them back over a connection of its
 * own, comparing every field as text. The fixture installs a user source that returns a global
 * string, so a test can change the user name between two writes. Failures of the writer are not
 * returned to the caller but show up as messages, which the tests collect with TakeMessages.
 */
#include "core/OperationLog.h"

#include "core/testing/LocalDatabaseFixture.h"

#include <regex>

namespace {

// Kept at namespace scope because the user source is installed as the address of a plain function,
// which cannot carry state.
std::string g_test_user;
std::string TestUser() {
    return g_test_user;
}

class OperationLogTest : public LocalDatabaseFixture {
protected:
    void SetUp() override {
        LocalDatabaseFixture::SetUp();
        // Holds both kinds of quote, so even tests that never look at the user write a name that
        // needs care in SQL.
        g_test_user = "op'er\"ator";
        SetOperationLogUserSource(&TestUser);
    }
    void TearDown() override {
        // The source outlives the fixture object, so it is taken out here before the next test
        // runs.
        SetOperationLogUserSource(nullptr);
        LocalDatabaseFixture::TearDown();
    }
};

struct LogRow {
    std::string time, user, major, minor, content;
};

// A failed open or query gives an empty list, just as a query without matches does, so callers
// have to check the number of rows. The field checks are EXPECT_TRUE because ASSERT_TRUE cannot be
// used in a function that returns a value.
std::vector<LogRow> ReadLog(const std::string& sql, const std::vector<db::Value>& parameters) {
    std::vector<LogRow> rows;
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(GetSysLogPath()))) {
        return rows;
    }
    std::shared_ptr<db::Recordset> records = database.OpenRecordset(sql, parameters);
    if (records == nullptr) {
        return rows;
    }
    for (; !records->IsEOF(); records->MoveNext()) {
        LogRow row;
        db::Error error;
        EXPECT_TRUE(GetFieldText(*records, "Log_Time", &row.time, &error));
        EXPECT_TRUE(GetFieldText(*records, "Log_Operate_User", &row.user, &error));
        EXPECT_TRUE(GetFieldText(*records, "Log_Major_Type", &row.major, &error));
        EXPECT_TRUE(GetFieldText(*records, "Log_Minor_Type", &row.minor, &error));
        EXPECT_TRUE(GetFieldText(*records, "Log_Content", &row.content, &error));
        rows.push_back(row);
    }
    return rows;
}

std::string LocalTimeText(std::time_t when) {
    struct tm fields {};
    localtime_r(&when, &fields);
    return FormatLogTime(fields);
}

}  // namespace

TEST(LogTime, TextIsZeroPaddedSoThatTextOrderIsTimeOrder) {
    struct tm fields {};
    // tm_year counts from 1900 and tm_mon from 0, so month 0 prints as "01" and month 10 as "11".
    fields.tm_year = 2013 - 1900;
    fields.tm_mon = 0;
    fields.tm_mday = 5;
    fields.tm_hour = 7;
    fields.tm_min = 3;
    fields.tm_sec = 9;
    EXPECT_EQ(FormatLogTime(fields), "2013/01/05 07:03:09");
    fields.tm_mon = 10;
    fields.tm_mday = 25;
    fields.tm_hour = 23;
    fields.tm_min = 59;
    fields.tm_sec = 58;
    EXPECT_EQ(FormatLogTime(fields), "2013/11/25 23:59:58");
    EXPECT_LT(std::string("2013/01/05 07:03:09"), std::string("2013/11/25 23:59:58"));
}

TEST_F(OperationLogTest, RowsKeepEveryCharacterOfTheirTexts) {
    // Quotes would break a statement built by pasting text together, percent signs a text used as
    // a printf format, and the question mark is also the placeholder character.
    const std::string contents[] = {
        "Channel 'Front door' opened",
        "say \"cheese\"",
        "100% done %s %d %n %%",
        "'); DELETE FROM C_LOG_INFO; --",
        "\xe9\x80\x9a\xe9\x81\x93\xe4\xb8\x80 \xe7\xa7\xbb\xe5\x8a\xa8\xe4\xbe\xa6\xe6\xb5\x8b",
        "back\\slash ? [bracket] `tick`",
        "",
    };
    const std::string users[] = {"op'er\"ator", "\xe7\xae\xa1\xe7\x90\x86\xe5\x91\x98", ""};
    std::vector<LogRow> expected;
    // Taken before and after the writes, as the exact second of a row is unknown. The text has
    // whole seconds, so both bounds are inclusive.
    std::time_t before = std::time(nullptr);
    for (std::size_t i = 0; i < std::size(contents); ++i) {
        // Users repeat every three rows while minor counts up from 1: row 4 gets users[1] and
        // minor 5.
        g_test_user = users[i % std::size(users)];
        std::int32_t minor = static_cast<std::int32_t>(i % 15) + 1;
        WriteOperationLog({LOG_MAJOR_OPERATION, minor, contents[i]});
        expected.push_back({"", g_test_user, "2", std::to_string(minor), contents[i]});
    }
    // Row 4 has minor 5 too, but major 2, so the query for major 1 and minor 5 below finds this
    // row alone.
    WriteOperationLog({LOG_MAJOR_ALARM, LOG_ALARM_PIR, "PIR"});
    expected.push_back({"", g_test_user, "1", "5", "PIR"});
    std::time_t after = std::time(nullptr);

    std::vector<LogRow> rows = ReadLog("select * from C_LOG_INFO order by rowid", {});
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(rows.size(), expected.size());
    const std::regex timeForm(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(std::regex_match(rows[i].time, timeForm)) << rows[i].time;
        EXPECT_GE(rows[i].time, LocalTimeText(before));
        EXPECT_LE(rows[i].time, LocalTimeText(after));
        EXPECT_EQ(rows[i].user, expected[i].user);
        EXPECT_EQ(rows[i].major, expected[i].major);
        EXPECT_EQ(rows[i].minor, expected[i].minor);
        EXPECT_EQ(rows[i].content, expected[i].content);
    }
    // The types are numbers, as the log search compares them.
    EXPECT_EQ(
        ReadLog("select * from C_LOG_INFO where Log_Major_Type = ? and Log_Minor_Type = ?", {1, 5})
            .size(),
        1u);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(OperationLogTest, RowsOfOneSecondKeepTheirInsertionOrderWhenSortedByTime) {
    // Same-second rows made certain: all carry one time text, between rows of other
    // seconds.
    {
        CADODB database;
        ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysLogPath())));
        const char* insert =
            "insert into C_LOG_INFO (Log_Time, Log_Operate_User, Log_Major_Type, "
            "Log_Minor_Type, Log_Content) values (?, ?, ?, ?, ?)";
        // The latest row goes in first and the earliest last, so plain insertion order fails the
        // comparison; only the 40 equal times rely on it.
        ASSERT_TRUE(database.Execute(insert, {"2013/05/01 10:00:01", "u", 2, 1, "later"}));
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(database.Execute(
                insert, {"2013/05/01 10:00:00", "u", 2, 1, "same " + std::to_string(i)}));
        }
        ASSERT_TRUE(database.Execute(insert, {"2013/05/01 09:59:59", "u", 2, 1, "earlier"}));
    }
    std::vector<std::string> expected = {"earlier"};
    for (int i = 0; i < 40; ++i) {
        expected.push_back("same " + std::to_string(i));
    }
    expected.push_back("later");

    // Sorted by time, and as the log search asks for a time range without an order.
    const char* sorted = "select * from C_LOG_INFO order by Log_Time";
    // SQL promises no order without "order by", so this holds the table and its query plan to time
    // order. The upper bound equals the time of "later", which must be included.
    const char* ranged = "select * from C_LOG_INFO where Log_Time >= ? and Log_Time <= ?";
    for (const std::vector<LogRow>& rows :
         {ReadLog(sorted, {}), ReadLog(ranged, {"2013/05/01 00:00:00", "2013/05/01 10:00:01"})}) {
        std::vector<std::string> contents;
        for (const LogRow& row : rows) {
            contents.push_back(row.content);
        }
        EXPECT_EQ(contents, expected);
    }

    // Rows written by the writer itself, quickly, also come back in order.
    for (int i = 0; i < 20; ++i) {
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LIVE, "quick " + std::to_string(i)});
    }
    // The bare "2014" sorts after every 2013 text and before "2014/01/01 00:00:00", so the 42 rows
    // inserted by hand drop out and those stamped with the current time stay.
    std::vector<LogRow> rows =
        ReadLog("select * from C_LOG_INFO where Log_Time > ? order by Log_Time", {"2014"});
    ASSERT_EQ(rows.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].content, "quick " + std::to_string(i));
    }
}

TEST_F(OperationLogTest, AnUnopenableLogLosesTheRowShowsTheFailureOnceAndGoesOn) {
    std::filesystem::create_directories(GetSysLogPath());  // a folder where the file belongs
    for (int i = 0; i < 3; ++i) {
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_EXIT, "Exit"});
        // Taking the messages in each round shows that every failed write reports once, not once
        // for all three.
        std::vector<std::string> messages = TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        // rfind from position 0 can only match at the start, so this checks the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(messages[0].rfind("open db open :" + GetSysLogPath(), 0), 0u) << messages[0];
    }
    // A folder is removed only if empty, otherwise this throws. The next write then succeeds
    // without any reset.
    std::filesystem::remove(GetSysLogPath());
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_EXIT, "after"});
    EXPECT_TRUE(TakeMessages().empty());
    std::vector<LogRow> rows = ReadLog("select * from C_LOG_INFO", {});
    // One row, not four: the failed writes are lost, not kept for later.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].content, "after");
}

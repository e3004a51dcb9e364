/*
 * Checks the local database layer against real files: where the two databases lie, which tables
 * and first row a first open creates, what a reopen keeps and how failures are reported. Tests on
 * the fixture each get a fresh program folder, so the first open of either database there has to
 * create it. Messages raised by the layer are collected by the fixture, and TakeMessages empties
 * the list, so a check sees only what came since the previous one.
 */
#include "core/ADODB.h"

#include "core/testing/LocalDatabaseFixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

using AdodbTest = LocalDatabaseFixture;

struct ColumnType {
    std::string name;
    std::string type;
};

std::vector<ColumnType> TableColumns(CADODB& database, const std::string& table) {
    std::vector<ColumnType> columns;
    std::shared_ptr<db::Recordset> records =
        database.OpenRecordset("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {table});
    if (records == nullptr) {
        return columns;
    }
    for (; !records->IsEOF(); records->MoveNext()) {
        ColumnType column;
        db::Error error;
        EXPECT_TRUE(GetFieldText(*records, "name", &column.name, &error));
        EXPECT_TRUE(GetFieldText(*records, "type", &column.type, &error));
        columns.push_back(column);
    }
    return columns;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps only the permission bits, so the file type bits do not spoil the comparison. When stat
// fails the result is 0, which matches neither 0600 nor 0700, so a missing file fails the check
// too.
mode_t FileMode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

}  // namespace

TEST_F(AdodbTest, PathsLieInTheConfigFolderOfTheProgramFolder) {
    EXPECT_EQ(GetSysDBPath(), folder_ + "/config/SysDB.mdb");
    EXPECT_EQ(GetSysLogPath(), folder_ + "/config/SysLog.mdb");
    EXPECT_EQ(db::GetConnectionDataSource(MakeDatabaseConnectionString(GetSysLogPath())),
              GetSysLogPath());
    // A semicolon separates the parts of a connection string and a double quote can delimit a
    // value, so the first two paths come back whole only if building and parsing agree on how to
    // quote them.
    for (const char* path : {"/a;b/config/SysDB.mdb", "/a;\"b\"/SysDB.mdb", "/plain/SysDB.mdb"}) {
        EXPECT_EQ(db::GetConnectionDataSource(MakeDatabaseConnectionString(path)), path);
    }
}

TEST(DatabasePassword, StaysASettingWithItsDefaultAndStaysOutOfTheConnectionString) {
    EXPECT_EQ(GetDatabasePasswordSetting(), "HgRfDsKaLu[}");
    std::string connection = MakeDatabaseConnectionString("/p/config/SysDB.mdb");
    EXPECT_EQ(connection.find("HgRfDsKaLu"), std::string::npos) << connection;
    EXPECT_EQ(connection.find("password"), std::string::npos) << connection;
    SetDatabasePasswordSetting("changed");
    EXPECT_EQ(GetDatabasePasswordSetting(), "changed");
    // The setting outlives this test, so the default is put back for tests that run later in the
    // same process.
    SetDatabasePasswordSetting(kDefaultDatabasePassword);
}

// The log search and the user page query these columns; integers must compare as numbers.
TEST_F(AdodbTest, FirstOpenCreatesBothDatabasesWithTheTablesTheirReadersQuery) {
    {
        CADODB log;
        ASSERT_TRUE(log.Open(MakeDatabaseConnectionString(GetSysLogPath())));
        std::vector<ColumnType> columns = TableColumns(log, "C_LOG_INFO");
        // Has to end the test on a mismatch: the loop below indexes expected by the size of
        // columns, and a sixth column would read past its five entries.
        ASSERT_EQ(columns.size(), 5u);
        const ColumnType expected[] = {{"Log_Time", "TEXT"},
                                       {"Log_Operate_User", "TEXT"},
                                       {"Log_Major_Type", "INTEGER"},
                                       {"Log_Minor_Type", "INTEGER"},
                                       {"Log_Content", "TEXT"}};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, expected[i].name);
            EXPECT_EQ(columns[i].type, expected[i].type) << expected[i].name;
        }
        std::shared_ptr<db::Recordset> empty = log.OpenRecordset("select * from C_LOG_INFO");
        ASSERT_NE(empty, nullptr);
        // A query that matches nothing still gives a record set, with a count of 0; nullptr stands
        // for a statement that failed.
        EXPECT_EQ(empty->RecordCount(), 0);
    }
    {
        CADODB users;
        ASSERT_TRUE(users.Open(MakeDatabaseConnectionString(GetSysDBPath())));
        std::vector<ColumnType> columns = TableColumns(users, "C_USER_CONFIG_INFO");
        ASSERT_EQ(columns.size(), 5u);
        const ColumnType expected[] = {{"User_Name", "TEXT"},
                                       {"User_Password", "TEXT"},
                                       {"User_Level", "INTEGER"},
                                       {"User_Right", "INTEGER"},
                                       {"User_Login", "INTEGER"}};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, expected[i].name);
            EXPECT_EQ(columns[i].type, expected[i].type) << expected[i].name;
        }
        // The queries of the login dialog and the user page run as written.
        EXPECT_NE(users.OpenRecordset("select User_Name from C_USER_CONFIG_INFO where "
                                      "User_Login > 0 order by User_Login desc"),
                  nullptr);
        std::shared_ptr<db::Recordset> records =
            users.OpenRecordset("select * from C_USER_CONFIG_INFO order by User_Level asc");
        ASSERT_NE(records, nullptr);
        ASSERT_EQ(records->RecordCount(), 1);
        std::string name, password = "unset", level, rights, logins;
        db::Error error;
        EXPECT_TRUE(GetFieldText(*records, "User_Name", &name, &error));
        EXPECT_TRUE(GetFieldText(*records, "User_Password", &password, &error));
        EXPECT_TRUE(GetFieldText(*records, "User_Level", &level, &error));
        EXPECT_TRUE(GetFieldText(*records, "User_Right", &rights, &error));
        EXPECT_TRUE(GetFieldText(*records, "User_Login", &logins, &error));
        EXPECT_EQ(name, "admin");
        EXPECT_EQ(password, "");
        EXPECT_EQ(level, "1");
        // The field is read as text, so the number is compared in decimal: 0x1FFFF is 131071, the
        // lowest 17 bits all set.
        EXPECT_EQ(rights, std::to_string(0x1FFFF));
        EXPECT_EQ(logins, "0");
    }
    // Only the owner may read or write the files, and only the owner may enter the folder, which
    // needs the execute bit as well.
    EXPECT_EQ(FileMode(GetSysDBPath()), 0600u);
    EXPECT_EQ(FileMode(GetSysLogPath()), 0600u);
    EXPECT_EQ(FileMode(folder_ + "/config"), 0700u);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(AdodbTest, ReopeningKeepsTheRowsAndDoesNotSeedAgain) {
    {
        CADODB users;
        ASSERT_TRUE(users.Open(MakeDatabaseConnectionString(GetSysDBPath())));
        // With the first row gone, a second seeding would show: admin would be back and the count
        // below would be 2 instead of 1.
        ASSERT_TRUE(users.Execute("delete from C_USER_CONFIG_INFO where User_Name = ?", {"admin"}));
        // The apostrophe would end a quoted SQL literal; as a bound parameter it needs no escaping
        // and must read back unchanged.
        ASSERT_TRUE(users.Execute("insert into C_USER_CONFIG_INFO values (?, ?, ?, ?, ?)",
                                  {"o'neil", "", 4, 17667, 3}));
    }
    CADODB users;
    ASSERT_TRUE(users.Open(MakeDatabaseConnectionString(GetSysDBPath())));
    std::shared_ptr<db::Recordset> records =
        users.OpenRecordset("select User_Name from C_USER_CONFIG_INFO");
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->RecordCount(), 1);
    std::string name;
    db::Error error;
    EXPECT_TRUE(GetFieldText(*records, "User_Name", &name, &error));
    EXPECT_EQ(name, "o'neil");
}

TEST_F(AdodbTest, StatementsWithoutConnectionOrWithErrorsAreShownAndFail) {
    CADODB database;
    EXPECT_FALSE(database.Execute("delete from C_LOG_INFO"));
    EXPECT_EQ(database.OpenRecordset("select * from C_LOG_INFO"), nullptr);
    // Two calls but one message: Execute reports the absent connection, while OpenRecordset just
    // returns nullptr. The text is compared exactly, spelling included.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Excute db Conn null."});

    ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysLogPath())));
    EXPECT_FALSE(database.Execute("insert into C_LOG_INFO (No_Such_Column) values (?)", {1}));
    EXPECT_EQ(database.OpenRecordset("select * from No_Such_Table"), nullptr);
    std::vector<std::string> messages = TakeMessages();
    // One message for each failed statement, in call order; the indexing below relies on both
    // being there.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("No_Such_Column"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("No_Such_Table"), std::string::npos) << messages[1];

    // A record set stays readable after its database has gone.
    std::shared_ptr<db::Recordset> records = database.OpenRecordset("select 'kept' as value");
    ASSERT_NE(records, nullptr);
    database.Close();
    std::string value;
    db::Error error;
    EXPECT_TRUE(GetFieldText(*records, "value", &value, &error));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(database.Execute("select 1"));
}

// Root reads any file whatever its mode, so unreadable here means not a database at all.
TEST_F(AdodbTest, AnUnusableDatabaseFileIsReportedWithItsPathAndLeftAsItWas) {
    // One way to make a path unusable: prepare sets up the obstacle just before the open. It is a
    // plain function pointer, so the lambdas cannot capture and work only from the path they are
    // given.
    struct Case {
        const char* what;
        std::string path;
        void (*prepare)(const std::string& path);
    };
    const Case cases[] = {
        {"a folder in its place", GetSysLogPath(),
         [](const std::string& path) { std::filesystem::create_directories(path); }},
        {"not a database", GetSysDBPath(),
         [](const std::string& path) {
             std::filesystem::create_directories(std::filesystem::path(path).parent_path());
             std::ofstream(path) << std::string(4096, 'Z');
         }},
        {"a file in place of the config folder", folder_ + "/other/config/SysLog.mdb",
         [](const std::string& path) {
             std::string config = std::filesystem::path(path).parent_path();
             std::filesystem::create_directories(std::filesystem::path(config).parent_path());
             std::ofstream(config) << "not a folder";
         }},
        {"an unknown file that is missing", ConfigPath("Other.mdb"), [](const std::string&) {}},
    };
    for (const Case& c : cases) {
        c.prepare(c.path);
        // Stays blank for a folder or a missing file, which skips the comparison at the end of the
        // loop; the file of 4096 Z characters is the one compared.
        std::string before = std::filesystem::is_regular_file(c.path) ? ReadFile(c.path) : "";
        CADODB database;
        EXPECT_FALSE(database.Open(MakeDatabaseConnectionString(c.path))) << c.what;
        EXPECT_FALSE(database.Execute("select 1")) << c.what;
        std::vector<std::string> messages = TakeMessages();
        ASSERT_EQ(messages.size(), 2u) << c.what;
        // With position 0, rfind can match only at the start, so this is a prefix test: the
        // message has to open with the path that failed.
        EXPECT_EQ(messages[0].rfind("open db open :" + c.path + " err:", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find("--Des:"), std::string::npos) << messages[0];
        EXPECT_EQ(messages[1], "Excute db Conn null.");
        if (!before.empty()) {
            EXPECT_EQ(ReadFile(c.path), before) << c.what;
        }
    }
    // The refused open must not leave a new file behind, or the next open would no longer find it
    // missing.
    EXPECT_FALSE(std::filesystem::exists(ConfigPath("Other.mdb")));
}

/*
 * Runs connections and record sets against real SQLite files in temporary folders: connection
 * strings, creation and reopening, failed opens, bound values, cursor moves, rejected statements
 * and lock waits. The fixture gives each of its tests a fresh database holding an empty table t,
 * while the plain tests open what they need themselves. ASSERT is used where later lines depend on
 * the result, as with a record set about to be dereferenced, and EXPECT where the test can go on.
 */
#include "db/Connection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the unique name over the six X characters, so the pattern must be a
        // writable array. The result points into that local array, which is why it is copied into
        // path_.
        char pattern[] = "/tmp/tamokdb-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~TempFolder() {
        // With an error_code a failed removal is reported there and not thrown; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Puts Data Source between other keys, so it has to be picked out of the middle. The path goes in
// unquoted and therefore must not contain ';'.
std::string JetConnectionString(const std::string& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
           ";user id=admin;jet oledb:database password=HgRfDsKaLu[}";
}

// Returns "<NULL>" for NULL so that it differs from an empty text. A failed lookup is recorded as
// a test failure and yields "<NULL>" too, as value was never set.
std::string FieldText(const db::Recordset& records, const char* name) {
    std::optional<std::string> value;
    db::Error error;
    EXPECT_TRUE(records.GetField(name, &value, &error)) << error.description;
    return value.value_or("<NULL>");
}

class ConnectionTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on an
    // open connection and on table t.
    void SetUp() override {
        path_ = folder_.File("test.mdb");
        db::Error error;
        ASSERT_TRUE(connection_.Open(JetConnectionString(path_),
                                     db::Connection::OpenMode::CreateIfMissing, &error))
            << error.description;
        ASSERT_TRUE(connection_.Execute("CREATE TABLE t (name TEXT, number INTEGER)", {}, &error))
            << error.description;
    }

    // Members are destroyed in reverse order, so connection_ goes before the folder with its file
    // is removed.
    TempFolder folder_;
    std::string path_;
    db::Connection connection_;
};

}  // namespace

TEST(ConnectionString, DataSourceIsFoundWhateverTheFormOfTheString) {
    struct Case {
        const char* text;
        const char* dataSource;
    };
    // The space inside "/a/b c.mdb" must survive while those around it are dropped; a quoted ';'
    // and an '=' belong to the value; strings without the key give an empty result.
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.mdb;user id=admin", "/a/b.mdb"},
        {"data source = /a/b c.mdb ;Provider=x", "/a/b c.mdb"},
        {"DATA SOURCE=/x.mdb", "/x.mdb"},
        {"Provider=x;Data Source=\"/a;b.mdb\";user id=admin", "/a;b.mdb"},
        {"Data Source='/a=b.mdb'", "/a=b.mdb"},
        {"Provider=x;user id=admin", ""},
        {"", ""},
        {"garbage without keys", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::GetConnectionDataSource(c.text), c.dataSource) << c.text;
    }
}

TEST(ConnectionOpen, CreatesAMissingFileOwnerOnlyAndReopensIt) {
    TempFolder folder;
    std::string path = folder.File("new.mdb");
    mode_t previous = umask(0);  // the file must not depend on the umask for its rights
    db::Connection connection;
    db::Error error;
    bool created = false;
    bool opened = connection.Open(JetConnectionString(path),
                                  db::Connection::OpenMode::CreateIfMissing, &error, &created);
    // The umask belongs to the whole process. It is restored before the first ASSERT, which would
    // return from the test and leave a zero mask to the tests after it.
    umask(previous);
    ASSERT_TRUE(opened) << error.description;
    EXPECT_TRUE(created);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_TRUE(connection.Execute("CREATE TABLE t (a TEXT)", {}, &error)) << error.description;
    // Checked again after the first table is written, since that must not widen the rights either.
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());

    // created still holds true from the first Open, so the check for false below shows that Open
    // sets it when the file already exists.
    ASSERT_TRUE(connection.Open(JetConnectionString(path),
                                db::Connection::OpenMode::CreateIfMissing, &error, &created));
    EXPECT_FALSE(created);
    // Works only if table t was kept in the file across Close and Open.
    EXPECT_TRUE(connection.Execute("INSERT INTO t VALUES ('kept')", {}, &error));
}

TEST(ConnectionOpen, FailuresAreReportedAndChangeNothing) {
    TempFolder folder;
    std::string garbage = folder.File("garbage.mdb");
    // 3000 bytes are more than SQLite's 100-byte header, so the file is refused for its content
    // and not for being too short.
    const std::string garbageBytes(3000, 'x');
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Open reads it.
    std::ofstream(garbage) << garbageBytes;
    std::filesystem::create_directory(folder.File("folder.mdb"));

    struct Case {
        const char* what;
        std::string connectionString;
        db::Connection::OpenMode mode;
    };
    const Case cases[] = {
        {"missing file", JetConnectionString(folder.File("missing.mdb")),
         db::Connection::OpenMode::Existing},
        {"missing folder", JetConnectionString(folder.File("no/such.mdb")),
         db::Connection::OpenMode::CreateIfMissing},
        {"not a database", JetConnectionString(garbage), db::Connection::OpenMode::CreateIfMissing},
        {"a folder", JetConnectionString(folder.File("folder.mdb")),
         db::Connection::OpenMode::CreateIfMissing},
        {"no data source", "Provider=Microsoft.Jet.OLEDB.4.0;user id=admin",
         db::Connection::OpenMode::CreateIfMissing},
    };
    for (const Case& c : cases) {
        // A new connection for each case keeps one failure from affecting the next.
        db::Connection connection;
        db::Error error;
        EXPECT_FALSE(connection.Open(c.connectionString, c.mode, &error)) << c.what;
        EXPECT_FALSE(connection.IsOpen()) << c.what;
        EXPECT_NE(error.code, 0) << c.what;
        EXPECT_FALSE(error.description.empty()) << c.what;
        EXPECT_FALSE(error.message.empty()) << c.what;
        EXPECT_EQ(error.source, "SQLite") << c.what;
        // After a failed Open, statements and queries must be refused as well, with a return value
        // and not a crash.
        db::Error statementError;
        EXPECT_FALSE(connection.Execute("SELECT 1", {}, &statementError)) << c.what;
        EXPECT_EQ(connection.OpenRecordset("SELECT 1", {}, &statementError), nullptr) << c.what;
    }
    // Existing mode must not leave a new file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing.mdb")));
    std::ifstream in(garbage);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // CreateIfMissing must not replace a file that is there but is not a database.
    EXPECT_EQ(kept, garbageBytes);
}

TEST_F(ConnectionTest, BoundTextIsStoredAndReadBackExactly) {
    // Each text would be at risk if it were pasted into the SQL, used as a format string or cut at
    // a NUL. The last needs its explicit length of 10 (3 + 1 + 6 bytes), as a plain literal would
    // end after "nul".
    const std::string texts[] = {
        "it's",
        "say \"hi\"",
        "100% %s %d %n",
        "'); DROP TABLE t; --",
        "\xe5\x8a\xa8\xe6\x80\x81\xe6\xa3\x80\xe6\xb5\x8b \xe9\x80\x9a\xe9\x81\x93",  // 动态检测
                                                                                      // 通道
        "back\\slash ? ?1 :name",
        "",
        std::string("nul\0inside", 10),
    };
    db::Error error;
    for (const std::string& text : texts) {
        // The cast selects the 64-bit constructor of Value; a std::size_t would convert equally
        // well to int and be ambiguous. The stored number is the length in bytes, not characters.
        ASSERT_TRUE(connection_.Execute("INSERT INTO t (name, number) VALUES (?, ?)",
                                        {text, static_cast<std::int64_t>(text.size())}, &error))
            << error.description;
    }
    // Ordering by rowid returns the rows as inserted, so they can be compared with texts one by
    // one.
    std::unique_ptr<db::Recordset> records =
        connection_.OpenRecordset("SELECT * FROM t ORDER BY rowid", {}, &error);
    ASSERT_NE(records, nullptr) << error.description;
    ASSERT_EQ(records->RecordCount(), static_cast<long>(std::size(texts)));
    for (const std::string& text : texts) {
        ASSERT_FALSE(records->IsEOF());
        EXPECT_EQ(FieldText(*records, "name"), text);
        // The column is declared as "number"; the upper-case name checks that lookup ignores case.
        EXPECT_EQ(FieldText(*records, "NUMBER"), std::to_string(text.size()));
        records->MoveNext();
    }
    EXPECT_TRUE(records->IsEOF());

    records = connection_.OpenRecordset("SELECT number FROM t WHERE name = ?",
                                        {std::string("'); DROP TABLE t; --")}, &error);
    ASSERT_NE(records, nullptr) << error.description;
    ASSERT_EQ(records->RecordCount(), 1);
    // The text is 20 bytes long. Finding its row also shows that the DROP TABLE inside it was
    // stored as data and not run.
    EXPECT_EQ(FieldText(*records, "number"), "20");
}

TEST_F(ConnectionTest, RecordsetWalksRowsAndReportsNullAndMissingFields) {
    db::Error error;
    ASSERT_TRUE(connection_.Execute("INSERT INTO t VALUES (?, ?)", {db::Value::Null(), 7}, &error));
    ASSERT_TRUE(connection_.Execute("INSERT INTO t VALUES (?, ?)", {"b", db::Value()}, &error));

    std::unique_ptr<db::Recordset> records =
        connection_.OpenRecordset("SELECT name, number FROM t ORDER BY rowid", {}, &error);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->RecordCount(), 2);
    EXPECT_FALSE(records->IsBOF());
    ASSERT_EQ(records->FieldCount(), 2);
    EXPECT_EQ(records->FieldName(0), "name");
    // With two columns, index 5 is out of range and gives an empty name.
    EXPECT_EQ(records->FieldName(5), "");

    // Starts with a text so that reading NULL has to clear it; an untouched value would fail the
    // check.
    std::optional<std::string> value = "stale";
    ASSERT_TRUE(records->GetField("name", &value, &error));
    EXPECT_FALSE(value.has_value());
    EXPECT_EQ(FieldText(*records, "number"), "7");
    EXPECT_FALSE(records->GetField("no_such_column", &value, &error));
    EXPECT_NE(error.description.find("no_such_column"), std::string::npos);

    records->MoveNext();
    EXPECT_EQ(FieldText(*records, "name"), "b");
    EXPECT_EQ(FieldText(*records, "number"), "<NULL>");
    // From row 1 of two this move reaches position 2, the end, and the next one leaves it there.
    records->MoveNext();
    records->MoveNext();  // stays at the end
    EXPECT_TRUE(records->IsEOF());
    EXPECT_FALSE(records->GetField("name", &value, &error));
    // The rows are held in memory, so going back needs no new query.
    records->MoveFirst();
    EXPECT_EQ(FieldText(*records, "name"), "<NULL>");

    std::unique_ptr<db::Recordset> empty =
        connection_.OpenRecordset("SELECT * FROM t WHERE name = ?", {"none"}, &error);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_TRUE(empty->IsBOF());
    EXPECT_TRUE(empty->IsEOF());
}

TEST_F(ConnectionTest, BadStatementsFailWithADescriptionAndRunNothing) {
    struct Case {
        const char* what;
        const char* sql;
        std::vector<db::Value> parameters;
    };
    // Each case goes through both Execute and OpenRecordset. The cases with wrong value counts are
    // valid SQL, so only a comparison of placeholders with parameters can refuse them.
    const Case cases[] = {
        {"syntax", "INSERT INTO t VALUES (", {}},
        {"unknown table", "SELECT * FROM nowhere", {}},
        {"too few values", "INSERT INTO t VALUES (?, ?)", {"a"}},
        {"too many values", "INSERT INTO t VALUES ('a', 1)", {"b"}},
        {"two statements", "INSERT INTO t VALUES ('a', 1); DELETE FROM t", {}},
        {"empty", "  ", {}},
    };
    for (const Case& c : cases) {
        db::Error error;
        EXPECT_FALSE(connection_.Execute(c.sql, c.parameters, &error)) << c.what;
        EXPECT_FALSE(error.description.empty()) << c.what;
        EXPECT_NE(error.code, 0) << c.what;
        // A separate Error ensures that the description checked comes from the query and not from
        // the failed Execute.
        db::Error queryError;
        EXPECT_EQ(connection_.OpenRecordset(c.sql, c.parameters, &queryError), nullptr) << c.what;
        EXPECT_FALSE(queryError.description.empty()) << c.what;
    }
    db::Error error;
    std::unique_ptr<db::Recordset> records =
        connection_.OpenRecordset("SELECT count(*) AS n FROM t", {}, &error);
    ASSERT_NE(records, nullptr);
    // The count would not be 0 if missing values had been taken as NULL, or if the INSERT before
    // the ';' had run by itself.
    EXPECT_EQ(FieldText(*records, "n"), "0");
    // A trailing separator is not a second statement.
    EXPECT_TRUE(connection_.Execute("DELETE FROM t;  ", {}, &error)) << error.description;
}

TEST(ConnectionConcurrency, AWriterWaitsForAnotherConnectionsLock) {
    TempFolder folder;
    std::string path = folder.File("locked.mdb");
    db::Connection first;
    db::Connection second;
    db::Error error;
    ASSERT_TRUE(
        first.Open(JetConnectionString(path), db::Connection::OpenMode::CreateIfMissing, &error));
    ASSERT_TRUE(first.Execute("CREATE TABLE t (a INTEGER)", {}, &error));
    ASSERT_TRUE(second.Open(JetConnectionString(path), db::Connection::OpenMode::Existing, &error));

    // With no waiting time the insert has to fail at once while the lock is held.
    second.SetCommandTimeout(0);
    // BEGIN IMMEDIATE takes the write lock straight away, without waiting for a first write.
    ASSERT_TRUE(first.Execute("BEGIN IMMEDIATE", {}, &error));
    EXPECT_FALSE(second.Execute("INSERT INTO t VALUES (1)", {}, &error));
    EXPECT_NE(error.description.find("locked"), std::string::npos) << error.description;

    second.SetCommandTimeout(30);
    // From here until the join only this thread uses first and only the main thread uses second,
    // which keeps each connection to one thread at a time.
    std::thread committer([&first] {
        // Gives the insert below time to meet the lock; 100 ms is far below its 30 s limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Has its own Error because the main thread may be writing to error meanwhile.
        db::Error commitError;
        EXPECT_TRUE(first.Execute("COMMIT", {}, &commitError));
    });
    // EXPECT and not ASSERT: returning before the join would destroy a joinable std::thread, which
    // ends the process.
    EXPECT_TRUE(second.Execute("INSERT INTO t VALUES (2)", {}, &error)) << error.description;
    committer.join();
}

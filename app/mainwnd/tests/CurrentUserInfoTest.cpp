/*
 * Logs in through the one shared GetCurrentUserInfo() object and compares what it returns with
 * what the account database and the message list then hold. A login takes two steps, SetLogin to
 * store name and password and CheckLogin to compare them with the accounts, after which GetInfo
 * copies the record out. The fixture supplies the accounts, the login counts and TakeMessages,
 * which also empties the list, so tests drain it before the part they measure. The rights and
 * password tests call plain functions and use no fixture.
 */
#include "mainwnd/CurrentUserInfo.h"

#include "core/OperationLog.h"

#include "UserDatabaseFixture.h"

#include <cstring>
#include <thread>

namespace {

using CurrentUserTest = UserDatabaseFixture;

// Gives the text an account row stores for this password. Two calls with the same password give
// different texts because of the salt, so a test that needs the same text twice must keep the
// result, as the twin accounts do.
std::string Hash(const std::string& password) {
    std::string stored;
    EXPECT_TRUE(HashUserPassword(password, &stored));
    return stored;
}

// Needs only a SetLogin before it, not a successful CheckLogin: the test of long names reads its
// record without logging in.
LocalUserInfo Info() {
    LocalUserInfo info{};
    EXPECT_EQ(GetCurrentUserInfo()->GetInfo(&info), 1);
    return info;
}

// SetLogin must come first, since CheckLogin takes no arguments and judges the stored pair.
// SetLogin returns 1 even for a pair that is then refused; the returned value is CheckLogin's, 1
// for logged in and 0 for refused.
int Login(const std::string& name, const std::string& password) {
    EXPECT_EQ(GetCurrentUserInfo()->SetLogin(name, password), 1);
    return GetCurrentUserInfo()->CheckLogin();
}

}  // namespace

TEST(UserRights, BitsLevelsAndTheWordsThatOccur) {
    const std::int32_t bits[] = {USER_RIGHT_LIVE,
                                 USER_RIGHT_PTZ,
                                 USER_RIGHT_REMOTE_REPLAY,
                                 USER_RIGHT_REMOTE_BACKUP,
                                 USER_RIGHT_REMOTE_CONFIG,
                                 USER_RIGHT_REMOTE_CONTROL,
                                 USER_RIGHT_REMOTE_LOG_SEARCH,
                                 USER_RIGHT_TALK,
                                 USER_RIGHT_LIVE_SNAP,
                                 USER_RIGHT_REPLAY_SNAP,
                                 USER_RIGHT_LOCAL_RECORD,
                                 USER_RIGHT_LOCAL_REPLAY,
                                 USER_RIGHT_BACKUP,
                                 USER_RIGHT_LOCAL_CONFIG,
                                 USER_RIGHT_LOG_SEARCH,
                                 USER_RIGHT_DEVICE_MANAGE,
                                 USER_RIGHT_MAP};
    std::int32_t every = 0;
    for (std::size_t i = 0; i < std::size(bits); ++i) {
        // The array order matters: entry i must be bit i, with no gap or repeat. Entry 4, for
        // example, is 1 << 4 = 0x10.
        EXPECT_EQ(bits[i], 1 << i);
        every |= bits[i];
    }
    // Seventeen bits without a gap add up to 0x1FFFF, so a right added to the header must also
    // reach the first account's rights and this list.
    EXPECT_EQ(every, kFirstAccountRights);
    // 1 + 2 + 0x100 + 0x400 + 0x4000 = 17667, the number the accounts below are given.
    EXPECT_EQ(USER_RIGHT_LIVE | USER_RIGHT_PTZ | USER_RIGHT_LIVE_SNAP | USER_RIGHT_LOCAL_RECORD |
                  USER_RIGHT_LOG_SEARCH,
              17667);
    // Levels are compared as whole numbers, not as bits: 3 holds both 1 and 2 yet gets 656, as do
    // 0 and -1.
    const std::pair<std::int32_t, int> levels[] = {{1, 654}, {2, 655}, {4, 656},
                                                   {0, 656}, {3, 656}, {-1, 656}};
    for (const auto& [level, text] : levels) {
        EXPECT_EQ(GetUserLevelTextId(level), text) << level;
    }
}

TEST(UserPasswords, StoredAsSaltedHashesAndEmptyStaysEmpty) {
    // Quotes and a percent sign are part of the password and must come through hashing unchanged.
    std::string first = Hash("p'w\"%");
    std::string second = Hash("p'w\"%");
    EXPECT_EQ(first.rfind("$argon2id$", 0), 0u) << first;
    EXPECT_EQ(first.find("p'w"), std::string::npos);
    // The same password gives two different texts, so stored texts cannot be compared with each
    // other; UserPasswordMatches has to check the password against each one.
    EXPECT_NE(first, second);
    EXPECT_TRUE(UserPasswordMatches(first, "p'w\"%"));
    EXPECT_TRUE(UserPasswordMatches(second, "p'w\"%"));
    EXPECT_FALSE(UserPasswordMatches(first, "p'w\""));
    EXPECT_FALSE(UserPasswordMatches(first, ""));
    // An empty password is stored as empty text instead of a hash, and that text matches the empty
    // password alone.
    EXPECT_EQ(Hash(""), "");
    EXPECT_TRUE(UserPasswordMatches("", ""));
    EXPECT_FALSE(UserPasswordMatches("", "x"));
    // Stored text that is not a hash matches nothing, not even a password equal to it.
    EXPECT_FALSE(UserPasswordMatches("secret", "secret"));  // a password in the clear
}

TEST_F(CurrentUserTest, TheFirstAccountIsAdminWithAnEmptyPasswordAndEveryRight) {
    EXPECT_EQ(Login("admin", "x"), 0);
    // The refused attempt leaves the stored count at 0.
    EXPECT_EQ(LoginCounts("admin"), (std::vector<std::optional<std::string>>{"0"}));
    // Drops the refusal's message, so that the check at the end sees just those of the successful
    // logins.
    TakeMessages();

    ASSERT_EQ(Login("admin", ""), 1);
    LocalUserInfo info = Info();
    EXPECT_EQ(info.level, 1);
    EXPECT_EQ(info.rights, kFirstAccountRights);
    // The record holds the count as read before this login, 0, while the database already holds 1.
    EXPECT_EQ(info.loginCount, 0);
    EXPECT_STREQ(info.userName, "admin");
    EXPECT_STREQ(info.password, "");
    EXPECT_EQ(LoginCounts("admin"), (std::vector<std::optional<std::string>>{"1"}));

    // Checked again (after a password change): the count read before this login.
    ASSERT_EQ(GetCurrentUserInfo()->CheckLogin(), 1);
    EXPECT_EQ(Info().loginCount, 1);
    EXPECT_EQ(LoginCounts("admin"), (std::vector<std::optional<std::string>>{"2"}));
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(CurrentUserTest, LoginMatchesNamesLiterallyAndChecksThePasswordHash) {
    const std::string chineseName = "\xe7\x94\xa8\xe6\x88\xb7";      // 用户
    const std::string chinesePassword = "\xe5\xaf\x86\xe7\xa0\x81";  // 密码
    AddAccount("o'brien", Hash("p'w\"%; --"), 4, 17667, 5);
    AddAccount("a\"b'c", Hash("secret"), 2, USER_RIGHT_LIVE | USER_RIGHT_LOG_SEARCH, 0);
    AddAccount(chineseName, Hash(chinesePassword), 4, USER_RIGHT_TALK, 0);
    // A Null rights field must log in with rights 0, as the case for this name expects.
    AddAccount("cleared", "", 4, db::Value::Null(), 2);
    AddAccount("plain", "secret", 4, 17667, 0);
    // Both rows get the same hash, so the right password fits either one; the login is still
    // refused because the name is not unique.
    std::string twin = Hash("same");
    AddAccount("twin", twin, 4, 17667, 0);
    AddAccount("twin", twin, 4, 17667, 0);
    TakeMessages();

    struct Case {
        std::string name;
        std::string password;
        int result;
        std::int32_t level = 0, rights = 0, loginCount = 0;  // when it logs in
    };
    // Names are compared exactly: another letter case finds no account, and quotes or SQL words
    // inside a name are plain characters that cannot change the query.
    const Case cases[] = {
        {"o'brien", "p'w\"%; --", 1, 4, 17667, 5},
        {"o'brien", "p'w\"%", 0},
        {"o'brien", "", 0},
        {"O'BRIEN", "p'w\"%; --", 0},
        {"o'brien' --", "anything", 0},
        {"' OR '1'='1", "' OR '1'='1", 0},
        {"a\"b'c", "secret", 1, 2, USER_RIGHT_LIVE | USER_RIGHT_LOG_SEARCH, 0},
        {chineseName, chinesePassword, 1, 4, USER_RIGHT_TALK, 0},
        {chineseName, "secret", 0},
        {"cleared", "", 1, 4, 0, 2},
        {"cleared", "x", 0},
        {"plain", "secret", 0},
        {"twin", "same", 0},
        {"nobody", "", 0},
    };
    for (const Case& c : cases) {
        // Taken before the attempt, because a refusal is judged by the counts staying the same.
        // For "nobody" both lists are empty, for "twin" both have two entries.
        std::vector<std::optional<std::string>> before = LoginCounts(c.name);
        int result = Login(c.name, c.password);
        EXPECT_EQ(result, c.result) << c.name << " / " << c.password;
        std::vector<std::optional<std::string>> after = LoginCounts(c.name);
        std::vector<std::string> messages = TakeMessages();
        if (c.result == 1) {
            LocalUserInfo info = Info();
            EXPECT_EQ(info.level, c.level) << c.name;
            EXPECT_EQ(info.rights, c.rights) << c.name;
            EXPECT_EQ(info.loginCount, c.loginCount) << c.name;
            EXPECT_EQ(info.userName, c.name);
            EXPECT_EQ(info.password, c.password);
            ASSERT_EQ(after.size(), 1u);
            // The database must be one ahead of the record: o'brien is read with 5 and stored with
            // 6.
            EXPECT_EQ(after[0], std::to_string(c.loginCount + 1)) << c.name;
            EXPECT_TRUE(messages.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(after, before) << c.name;
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].rfind("login getrec err:", 0), 0u) << messages[0];
        // The message ends in "--" and the name, hence the length plus 2: for "plain" the last 7
        // characters are "--plain".
        EXPECT_EQ(messages[0].substr(messages[0].size() - c.name.size() - 2), "--" + c.name);
        // The password must not appear in the message. An empty one would be found in any text,
        // and one equal to the name is there as the name, so both are left out.
        if (!c.password.empty() && c.password != c.name) {
            EXPECT_EQ(messages[0].find(c.password), std::string::npos) << messages[0];
        }
    }
}

TEST_F(CurrentUserTest, AnUnopenableUserDatabaseRefusesTheLoginWithItsPath) {
    // A folder at this path makes opening the database fail, while the path itself stays valid.
    std::filesystem::create_directories(GetSysDBPath());  // a folder where the file belongs
    EXPECT_EQ(Login("admin", ""), 0);
    std::vector<std::string> messages = TakeMessages();
    // The failure is reported twice, first by the opening and then by the login, and both messages
    // carry the path. The assertion guards the two index accesses that follow.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("open db open :" + GetSysDBPath(), 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("login open err:", 0), 0u) << messages[1];
    EXPECT_EQ(messages[1].substr(messages[1].size() - GetSysDBPath().size() - 2),
              "--" + GetSysDBPath());
}

TEST_F(CurrentUserTest, InfoCopiesNamesWholeOrCutAtACharacter) {
    const std::string name32(32, 'n');
    GetCurrentUserInfo()->SetLogin(name32, std::string(32, 'p'));
    LocalUserInfo info = Info();
    EXPECT_EQ(std::string(info.userName), name32);
    EXPECT_EQ(std::string(info.password), std::string(32, 'p'));

    // 62 ASCII bytes and a 3-byte character do not fit 63 bytes: the character goes whole.
    const std::string longName = std::string(62, 'x') + "\xe4\xb8\xad" + "tail";
    GetCurrentUserInfo()->SetLogin(longName, std::string(100, 'q'));
    info = Info();
    EXPECT_EQ(std::string(info.userName), std::string(62, 'x'));
    // One-byte characters can be cut anywhere, so 100 of them fill all 63 bytes, whereas the name
    // above stops at 62.
    EXPECT_EQ(std::string(info.password), std::string(63, 'q'));
}

TEST_F(CurrentUserTest, LogRowsOfAnyThreadCarryTheLoggedInUser) {
    // The quote in the name shows that the log row is written with the name as data.
    AddAccount("night'shift", Hash("pw"), 4, 17667, 0);
    ASSERT_EQ(Login("night'shift", "pw"), 1);
    std::thread alarmThread([] { WriteOperationLog({LOG_MAJOR_ALARM, LOG_ALARM_MOTION, "m"}); });
    // Joined before the next write, so the two rows are written one after the other.
    alarmThread.join();
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LOGIN, "Login"});

    CADODB database;
    ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysLogPath())));
    std::shared_ptr<db::Recordset> records =
        database.OpenRecordset("select Log_Operate_User from C_LOG_INFO");
    ASSERT_NE(records, nullptr);
    // Exactly the two rows written here: the login adds none itself, and an empty result cannot
    // slip past the loop.
    ASSERT_EQ(records->RecordCount(), 2);
    for (; !records->IsEOF(); records->MoveNext()) {
        std::string user;
        db::Error error;
        EXPECT_TRUE(GetFieldText(*records, "Log_Operate_User", &user, &error));
        EXPECT_EQ(user, "night'shift");
    }
}

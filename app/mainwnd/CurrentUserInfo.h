#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "mainwnd/services/UserRights.h"

// The account that may manage other accounts and search every user's log rows (names
// compared exactly).
inline constexpr const char* kAdministratorAccountName = "admin";

// The UI string of a User_Level: 654 "Administrator", 655 "Advance User", 656 "Usual User".
int GetUserLevelTextId(std::int32_t level);

// The plain copy of the current user that readers receive; both texts NUL-terminated.
struct LocalUserInfo {
    std::int32_t level;
    std::int32_t rights;
    std::int32_t loginCount;
    char userName[64];
    char password[64];
};
static_assert(sizeof(LocalUserInfo) == 140);
static_assert(offsetof(LocalUserInfo, userName) == 12);
static_assert(offsetof(LocalUserInfo, password) == 76);

// The account logged in to the program for the whole run.
class CurrentUserInfo {
public:
    // Stores the name and password typed at login. Returns 1.
    int SetLogin(const std::string& userName, const std::string& password);

    // 1 when the stored name and password identify exactly one account of SysDB.mdb: the
    // record then holds its level, rights and login count (as read, before this login),
    // and the account's User_Login has grown by one. 0 otherwise, after a warning.
    int CheckLogin();

    // Fills *out from the record; names longer than a field are cut at a character.
    // Any thread. Returns 1.
    int GetInfo(LocalUserInfo* out) const;

private:
    // Guards every field: the alarm thread reads while the change-password dialog writes.
    mutable std::mutex record_lock_;
    std::string user_name_;
    std::string password_;
    std::int32_t level_ = 0;
    std::int32_t rights_ = 0;
    std::int32_t login_count_ = 0;
};

// The single record, built empty on first use; from then on it also names the user of
// every operation-log row.
CurrentUserInfo* GetCurrentUserInfo();

// Passwords of C_USER_CONFIG_INFO: User_Password holds a password hash (argon2id, the
// interactive cost), never the password; an empty column is the empty password. Every
// statement that stores a password stores HashUserPassword's text, and every check of a
// password reads the column and calls UserPasswordMatches.
bool HashUserPassword(const std::string& password, std::string* stored);
bool UserPasswordMatches(const std::string& stored, const std::string& password);

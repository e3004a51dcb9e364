#include "mainwnd/CurrentUserInfo.h"

#include "controls/WarringDlg.h"
#include "core/ADODB.h"
#include "core/CoreMessageBox.h"
#include "core/OperationLog.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The login check's own warnings: the program's warning box while windows exist, else the
// database messages' road (tools and tests without windows).
void ShowLoginWarning(const std::string& text) {
    if (HasWindowApplication()) {
        ShowWarningText(text.c_str());
    } else {
        ShowDatabaseMessage(text);
    }
}

}  // namespace

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Decimal text to a number as atol reads it: leading digits, 0 when none.
std::int32_t TextToNumber(const std::string& text) {
    return static_cast<std::int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// Copies `text` NUL-terminated into a field of `size` bytes, cut so that no UTF-8
// character is split.
void CopyTextField(char* field, std::size_t size, const std::string& text) {
    std::size_t length = text.size() < size ? text.size() : size - 1;
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

std::string LoggedInUserName() {
    LocalUserInfo info{};
    GetCurrentUserInfo()->GetInfo(&info);
    return info.userName;
}

}  // namespace

int GetUserLevelTextId(std::int32_t level) {
    switch (level) {
        case 1:
            return 654;
        case 2:
            return 655;
        default:
            return 656;
    }
}

bool HashUserPassword(const std::string& password, std::string* stored) {
    if (stored == nullptr) {
        return false;
    }
    if (password.empty()) {
        stored->clear();
        return true;
    }
    char hash[crypto_pwhash_STRBYTES] = {};
    if (!SodiumReady() || crypto_pwhash_str(hash, password.data(), password.size(),
                                            crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return false;
    }
    *stored = hash;
    return true;
}

bool UserPasswordMatches(const std::string& stored, const std::string& password) {
    if (stored.empty()) {
        return password.empty();
    }
    // A column that is not a hash of ours (a password in the clear) matches nothing.
    return SodiumReady() &&
           crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

CurrentUserInfo* GetCurrentUserInfo() {
    static CurrentUserInfo record;
    static const bool userSourceSet = [] {
        SetOperationLogUserSource(&LoggedInUserName);
        return true;
    }();
    (void)userSourceSet;
    return &record;
}

int CurrentUserInfo::SetLogin(const std::string& userName, const std::string& password) {
    std::lock_guard guard(record_lock_);
    user_name_ = userName;
    password_ = password;
    return 1;
}

int CurrentUserInfo::GetInfo(LocalUserInfo* out) const {
    if (out == nullptr) {
        return 1;
    }
    std::lock_guard guard(record_lock_);
    out->level = level_;
    out->rights = rights_;
    out->loginCount = login_count_;
    CopyTextField(out->userName, sizeof(out->userName), user_name_);
    CopyTextField(out->password, sizeof(out->password), password_);
    return 1;
}

int CurrentUserInfo::CheckLogin() {
    std::string userName;
    std::string password;
    {
        std::lock_guard guard(record_lock_);
        userName = user_name_;
        password = password_;
    }
    std::string path = GetSysDBPath();
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(path))) {
        ShowLoginWarning("login open err:" + std::to_string(errno) + "--" + path);
        return 0;
    }
    // The account is found by name alone and its password checked here, against the hash.
    std::shared_ptr<db::Recordset> records =
        database.OpenRecordset("select * from C_USER_CONFIG_INFO where User_Name = ?", {userName});
    std::string storedPassword;
    db::Error error;
    bool passwordRead = records != nullptr && records->RecordCount() == 1 &&
                        GetFieldText(*records, "User_Password", &storedPassword, &error);
    if (records != nullptr && records->RecordCount() == 1 && !passwordRead) {
        ShowDatabaseMessage(error.message);
    }
    if (!passwordRead || !UserPasswordMatches(storedPassword, password)) {
        // Names the account, never the password.
        ShowLoginWarning("login getrec err:" + std::to_string(errno) + "--" + userName);
        return 0;
    }

    // A NULL reads as 0. (Carrying the text of the field before over to it would turn a
    // NULL User_Right into rights from the level.)
    std::int32_t values[3] = {};
    const char* const fields[3] = {"User_Login", "User_Level", "User_Right"};
    for (int i = 0; i < 3; ++i) {
        std::string text;
        if (!GetFieldText(*records, fields[i], &text, &error)) {
            ShowDatabaseMessage(error.message);
            break;
        }
        values[i] = TextToNumber(text);
    }
    {
        std::lock_guard guard(record_lock_);
        login_count_ = values[0];
        level_ = values[1];
        rights_ = values[2];
    }
    // The login stands whether or not the count could be raised.
    (void)database.Execute(
        "update C_USER_CONFIG_INFO set User_Login = User_Login + 1 where User_Name = ?",
        {userName});
    return 1;
}

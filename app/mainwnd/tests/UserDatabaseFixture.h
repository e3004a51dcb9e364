#pragma once

#include "core/ADODB.h"
#include "core/Utilities.h"
#include "mainwnd/CurrentUserInfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A program folder of its own in a temporary folder, the database messages the test
// caused, and helpers on the user table.
class UserDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamok-users-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder_ = made;
        SetProgramFolderOverride(folder_);
        SetDatabaseMessageHandler([this](const std::string& text) {
            std::lock_guard guard(messages_lock_);
            messages_.push_back(text);
        });
    }

    void TearDown() override {
        SetDatabaseMessageHandler(nullptr);
        SetProgramFolderOverride("");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::vector<std::string> TakeMessages() {
        std::lock_guard guard(messages_lock_);
        std::vector<std::string> taken;
        taken.swap(messages_);
        return taken;
    }

    // Adds an account; `storedPassword` goes into User_Password as given.
    void AddAccount(const std::string& name, const std::string& storedPassword, db::Value level,
                    db::Value rights, db::Value logins) {
        CADODB database;
        ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysDBPath())));
        ASSERT_TRUE(
            database.Execute("insert into C_USER_CONFIG_INFO (User_Name, User_Password, "
                             "User_Level, User_Right, User_Login) values (?, ?, ?, ?, ?)",
                             {name, storedPassword, level, rights, logins}));
    }

    // User_Login of the rows with that name, in row order.
    std::vector<std::optional<std::string>> LoginCounts(const std::string& name) {
        std::vector<std::optional<std::string>> counts;
        CADODB database;
        EXPECT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysDBPath())));
        std::shared_ptr<db::Recordset> records = database.OpenRecordset(
            "select User_Login from C_USER_CONFIG_INFO where User_Name = ? order by rowid", {name});
        if (records == nullptr) {
            return counts;
        }
        for (; !records->IsEOF(); records->MoveNext()) {
            std::optional<std::string> value;
            db::Error error;
            EXPECT_TRUE(records->GetField("User_Login", &value, &error));
            counts.push_back(value);
        }
        return counts;
    }

    std::string folder_;
    std::mutex messages_lock_;
    std::vector<std::string> messages_;
};

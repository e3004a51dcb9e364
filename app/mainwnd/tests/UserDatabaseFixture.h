/*
 * Lets tests add rows to the user table and read the login column back. Both helpers open their
 * own connection to the database at GetSysDBPath(), so no handle is shared between calls and what
 * one writes reaches the other through the database itself. Values are bound to placeholders
 * rather than spliced into the SQL.
 */
#pragma once

#include "core/ADODB.h"
#include "core/Utilities.h"
#include "core/testing/LocalDatabaseFixture.h"
#include "mainwnd/CurrentUserInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The database fixture with helpers on the user table.
class UserDatabaseFixture : public LocalDatabaseFixture {
protected:
    // Adds an account; `storedPassword` goes into User_Password as given.
    void AddAccount(const std::string& name, const std::string& storedPassword, db::Value level,
                    db::Value rights, db::Value logins) {
        CADODB database;
        // ASSERT_TRUE leaves this void helper at the first failure but does not stop the calling
        // test, which runs on without the row.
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
            // A failed read marks the test as failed yet still adds an entry, so entries and rows
            // keep matching.
            EXPECT_TRUE(records->GetField("User_Login", &value, &error));
            counts.push_back(value);
        }
        return counts;
    }
};

#pragma once

#include "core/ADODB.h"
#include "core/Utilities.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// A program folder of its own in a temporary folder, and the database messages the test
// caused. The base of the database tests of every module.
class LocalDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamok-db-XXXXXX";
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

    std::string ConfigPath(const std::string& name) const { return folder_ + "/config/" + name; }

    std::string folder_;
    std::mutex messages_lock_;
    std::vector<std::string> messages_;
};

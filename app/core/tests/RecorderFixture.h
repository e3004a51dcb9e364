#pragma once

// A device manager with a fresh registry in a temporary program folder, the recorder SDK
// initialised, and simulated recorders on 127.0.0.1 to log in to.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RegistryTestFolder.h"
#include "TestWait.h"
#include "core/AutoLogin.h"
#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "devsim/RecorderServer.h"

// Recorder seconds (the recorder's wall clock, read as if UTC).
inline std::uint32_t At(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0) {
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::uint32_t>(timegm(&fields));
}

class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CORVANE::CORVANE_Init();
        SetAutoLoginPauseMs(50);
        manager_ = std::make_unique<CDeviceManager>();
        ASSERT_TRUE(manager_->Load());
        region_ = manager_->AddRegion(0, "site");
        ASSERT_NE(region_, 0);
    }
    void TearDown() override {
        manager_->StopAutoLogin();
        manager_.reset();
        CORVANE::CORVANE_Cleanup();
        SetAutoLoginPauseMs(0);
        SetAutoLoginPassObserver(nullptr, nullptr);
        for (auto& recorder : recorders_) {
            recorder->Stop();
        }
    }

    devsim::RecorderServer& StartRecorder(devsim::RecorderOptions options = {}) {
        auto recorder = std::make_unique<devsim::RecorderServer>(std::move(options));
        std::string error;
        EXPECT_TRUE(recorder->Start("127.0.0.1", 0, &error)) << error;
        recorders_.push_back(std::move(recorder));
        return *recorders_.back();
    }

    std::int32_t AddRecorder(const char* name, const char* host, std::uint16_t port,
                             int channels = 4, const char* user = "admin",
                             const char* password = "admin") {
        std::int32_t id =
            manager_->AddDevice(region_, name, host, port, user, password, channels, 0);
        EXPECT_NE(id, 0) << name;
        return id;
    }

    // Polls `condition` every 10 ms; false when it did not hold within the hang guard.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
        return test_wait::Eventually(condition, timeoutMs, 10);
    }

    // Declared after the locals a test hands to the auto-login thread (its pass observer): the
    // thread ends before they go away, also when an assertion ends the test early.
    [[nodiscard]] auto StopAutoLoginBeforeLocals() {
        return test_wait::AtScopeEnd([this] {
            manager_->StopAutoLogin();
            SetAutoLoginPassObserver(nullptr, nullptr);
        });
    }

    bool WaitForLogin(std::int32_t deviceId) {
        return WaitFor([&] { return manager_->GetLoginId(deviceId) > 0; });
    }

    // Adds `recorder` to the registry and waits for its login; its device id.
    std::int32_t LoggedIn(devsim::RecorderServer& recorder, const char* name) {
        std::int32_t device = AddRecorder(name, "127.0.0.1", recorder.Port());
        EXPECT_TRUE(manager_->StartAutoLogin());
        EXPECT_TRUE(WaitForLogin(device)) << name;
        return device;
    }

    RegistryTestFolder folder_;
    std::unique_ptr<CDeviceManager> manager_;
    std::int32_t region_ = 0;
    std::vector<std::unique_ptr<devsim::RecorderServer>> recorders_;
};

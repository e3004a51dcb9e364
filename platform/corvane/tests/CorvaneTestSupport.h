#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "TestWait.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "devsim/CameraServer.h"
#include "devsim/RecorderServer.h"

// A recorder of devsim on an ephemeral loopback port and an initialised SDK.
class RecorderFixture : public ::testing::Test {
protected:
    virtual devsim::RecorderOptions Options() {
        devsim::RecorderOptions options;
        options.accounts.push_back({"viewer", "look", 3, 1, false});
        return options;
    }

    void SetUp() override {
        server = std::make_unique<devsim::RecorderServer>(Options());
        std::string error;
        ASSERT_TRUE(server->Start("127.0.0.1", 0, &error)) << error;
        CORVANE::CORVANE_Init();
        CORVANE::CORVANE_SetConnectTime(2000, 1);
        CORVANE::CORVANE_SetReconnect(15000, 0);
        corvane::SetHeartbeatIntervalMs(5000);
        corvane::SetRequestTimeoutMs(5000);
        corvane::SetStreamStallTimeoutMs(5000);
    }

    void TearDown() override {
        CORVANE::CORVANE_Cleanup();
        server->Stop();
    }

    // Logs in as `user`; the device handle goes to *handle.
    int Login(int* handle, const char* user = "admin", const char* password = "admin") {
        *handle = CORVANE::CORVANE_CreateDeviceHandle(CORVANE::CORVANE_DEVICE_RECORDER);
        return CORVANE::CORVANE_Login(*handle, "127.0.0.1", server->Port(), user, password, &info);
    }

    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
        return test_wait::Eventually(condition, timeoutMs, 10);
    }

    // Declared after the locals a test hands to the SDK's callbacks: every SDK thread ends
    // before those locals go away, also when an assertion ends the test early.
    [[nodiscard]] static auto EndSdkBeforeLocals() {
        return test_wait::AtScopeEnd([] { CORVANE::CORVANE_Cleanup(); });
    }

    std::unique_ptr<devsim::RecorderServer> server;
    CORVANE::_corvane_deviceinfo info{};
};

// A devsim camera on an ephemeral loopback port, logged in through the SDK as admin.
class CameraLoginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CORVANE::CORVANE_Init(), 1);
        ASSERT_TRUE(camera.Start());
        device = CORVANE::CORVANE_CreateDeviceHandle(CORVANE::CORVANE_DEVICE_IPCAMERA);
        ASSERT_GE(device, 1);
        CORVANE::_corvane_deviceinfo info{};
        login = CORVANE::CORVANE_Login(device, "127.0.0.1", camera.Port(), "admin", "admin", &info);
        ASSERT_NE(login, 0);
    }
    void TearDown() override {
        CORVANE::CORVANE_Cleanup();
        camera.Stop();
    }

    devsim::CameraServer camera;
    int device = 0;
    int login = 0;
};

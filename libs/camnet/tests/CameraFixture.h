#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TestWait.h"
#include "camnet/CameraSession.h"
#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"
#include "devsim/CameraServer.h"

// A devsim camera on a loopback port and a handle for it; waits that tests let run out are
// short, the others generous for loaded machines.
class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        halvo::ResetSettings();
        halvo::Settings& s = halvo::GetSettings();
        s.loginReplyWaitMs = 3000;
        s.sessionIdWaitMs = 3000;
        s.requestWaitMs = 3000;
        s.longRequestWaitMs = 3000;
        s.transparentWaitMs = 3000;
        ASSERT_TRUE(camera.Start());
        handle = kx_net_initServerInfo("127.0.0.1", camera.Port(), "admin", "admin");
        ASSERT_NE(handle, 0);
    }
    void TearDown() override {
        kx_net_userLogout(handle);
        kx_net_deinitServerInfo(handle);
        camera.Stop();
        halvo::ResetSettings();
    }
    void Login() { ASSERT_EQ(kx_net_userLogin(handle), 0); }
    // Declared after the locals a test hands to the session's callbacks: the talk and the
    // session with its streams end before those locals go away, also when an assertion ended
    // the test early.
    [[nodiscard]] auto EndSessionBeforeLocals() {
        return test_wait::AtScopeEnd([this] {
            kx_net_stopDualTalk(handle);
            kx_net_userLogout(handle);
        });
    }
    // Waits for an event of the camera, not for a time.
    static bool Eventually(const std::function<bool()>& done, int ms = 10000) {
        return test_wait::Eventually(done, ms);
    }
    static std::vector<std::uint8_t> Frame(std::uint16_t command, std::uint16_t subId,
                                           std::int32_t length,
                                           const std::vector<std::uint8_t>& payload) {
        std::vector<std::uint8_t> out(camproto::kHeaderBytes);
        camproto::CameraMsgHeader header;
        header.command = command;
        header.subId = subId;
        header.payloadLength = static_cast<std::uint32_t>(length);
        camproto::EncodeHeader(header, out.data());
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }

    devsim::CameraServer camera;
    HalvoHandle handle = 0;
};

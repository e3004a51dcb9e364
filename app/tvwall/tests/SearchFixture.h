/*
 * Runs the decoder search dialog against simulated decoders. SetUp picks a group and port and
 * writes them to the shared search settings, and AddDecoder hands the same pair to the decoders,
 * so it has to come after SetUp. Round then fires one probe and pumps until the expected datagrams
 * are counted, after which the list can be read through SearchOf or Column. TearDown stops the
 * decoders and puts the shared settings back to their defaults.
 */
#pragma once

// Decoder search tests: simulated decoders answering on a group and port of this test's own,
// multicast kept on the loopback interface (TTL 0, loopback on), and the dialog's timers left
// to the test (FireTimer) so that every probe round is the test's.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devsim/DecoderServer.h"
#include "net/UdpSocket.h"
#include "tvwall/MulticastSocket.h"
#include "tvwall/OnlineDecode.h"
#include "winui/testkit/UiTest.h"

class SearchFixture : public winui::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        static int serial = 0;
        ++serial;
        char group[32];
        std::snprintf(group, sizeof(group), "239.%d.%d.%d", 100 + (getpid() >> 16) % 100,
                      (getpid() >> 8) & 0xFF, (getpid() + serial * 7) & 0xFF);
        group_ = group;
        port_ = FreeUdpPort();
        auto& settings = SearchSettings();
        settings = DecoderSearchSettings{};
        settings.group = group_;
        settings.port = port_;
        settings.interfaceAddress = "127.0.0.1";
        settings.ttl = 0;
        settings.loopback = true;
        settings.probeMs = 3600000;
        settings.quietTickMs = 3600000;
        settings.redrawMs = 3600000;
    }

    void TearDown() override {
        for (auto& decoder : decoders_) {
            decoder->Stop();
        }
        decoders_.clear();
        SearchSettings() = DecoderSearchSettings{};
        UiTest::TearDown();
    }

    devsim::DecoderServer& AddDecoder(const std::string& name, std::uint8_t macLast) {
        devsim::DecoderOptions options;
        options.name = name;
        options.mac[5] = macLast;
        options.group = group_;
        options.searchPort = port_;
        // Held by pointer, so the reference returned stays valid when more decoders are added. It
        // ends with TearDown.
        decoders_.push_back(std::make_unique<devsim::DecoderServer>(options));
        std::string error;
        EXPECT_TRUE(decoders_.back()->Start(0, &error)) << error;
        EXPECT_TRUE(decoders_.back()->StartDiscovery(&error)) << error;
        return *decoders_.back();
    }

    static COnlineDecode* SearchOf(HWND dialog) {
        return dynamic_cast<COnlineDecode*>(CWnd::FromHandlePermanent(dialog));
    }

    // One probe round, then the datagrams it brings: `expected` of them (own probe included).
    static bool Round(HWND dialog, int expected) {
        COnlineDecode* search = SearchOf(dialog);
        // Taken before the probe so that its datagrams count from here: with 3 handled and 2
        // expected, the wait ends at 5. Extra datagrams do not fail the round.
        const int before = search->DatagramsHandled();
        if (!winui::test::FireTimer(dialog, COnlineDecode::kProbeTimer)) {
            return false;
        }
        return winui::test::PumpUntil(
            [&] { return search->DatagramsHandled() >= before + expected; }, 10000);
    }

    static std::vector<std::string> Column(HWND dialog, int column) {
        std::vector<std::string> texts;
        auto& list = SearchOf(dialog)->List();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            texts.push_back(list.GetItemText(row, column).GetString());
        }
        return texts;
    }

    static std::uint16_t FreeUdpPort() {
        net::UdpSocket socket;
        // Binding to port 0 lets the system choose a free port, which is then read back. A result
        // of 0 means that failed.
        if (!socket.Open() || !net::Bind(socket.Fd(), {net::kLoopbackAddress, 0})) {
            return 0;
        }
        return net::LocalEndpoint(socket.Fd()).value_or(net::Endpoint{}).port;
    }

    std::string group_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<devsim::DecoderServer>> decoders_;
};

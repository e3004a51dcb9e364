#pragma once

// Waits, family codes, broadcast target and local ports of the library. Not exported: tests
// of the core set them directly, processes that load libHalvo.so name them in the
// environment variable HALVO_SETTINGS ("requestWaitMs=300,silenceMs=500"), read once.
// The defaults are the camera protocol's values.

#include <atomic>
#include <cstdint>
#include <string>

namespace halvo {

struct Settings {
    std::atomic<int> connectWaitMs{3000};       // control connect, and a send's writability
    std::atomic<int> socketTimeoutMs{6000};     // send and receive time-outs of the socket
    std::atomic<int> loginReplyWaitMs{6000};    // login reply
    std::atomic<int> sessionIdWaitMs{6000};     // link id after the login reply
    std::atomic<int> requestWaitMs{6000};       // a request's reply
    std::atomic<int> longRequestWaitMs{20000};  // Wi-Fi scan, file lists
    std::atomic<int> transparentWaitMs{5000};   // transparent channel start
    std::atomic<int> silenceMs{15000};          // receive side: nothing read for this long ends it
    std::atomic<int> messageWaitMs{6000};       // a begun control message, live packet or media
                                                // block is whole within this
    std::atomic<int> logoutIdleWaitMs{10000};   // logout waits this long for running requests
    std::atomic<int> dataConnectWaitMs{3000};   // data connections (3G query)
    std::atomic<int> dataReadWaitMs{6000};
    std::atomic<std::uint32_t> familyFirst{0};                 // 0: camproto::kFamilyFirst
    std::atomic<std::uint32_t> familySecond{0};                // 0: camproto::kFamilySecond
    std::atomic<std::uint32_t> broadcastAddress{0xFFFFFFFFu};  // host order
    std::atomic<int> searchLocalPort{18153};
    std::atomic<int> searchPort{18152};
    std::atomic<int> searchReplyWaitMs{3000};  // LAN search: silence that ends it
    std::atomic<int> searchAckWaitMs{200};     // set-IP, default and factory acknowledgements
    std::atomic<int> udpBasePort{9880};
    // The interface of multicast group memberships (host order); 0: the any-address.
    std::atomic<std::uint32_t> multicastInterface{0};
    std::atomic<int> streamReplyWaitMs{5000};    // the camera's answer to a stream open
    std::atomic<int> streamAnswerWaitMs{1500};   // session-id answer, UDP probe echo
    std::atomic<int> streamSilenceTcpMs{15000};  // a live stream silent this long ends
    std::atomic<int> streamSilenceUdpMs{5000};
    std::atomic<int> upgradeReportWaitMs{5000};    // between firmware progress reports
    std::atomic<int> downloadWaitMs{5000};         // a picture's or raw download's next block
    std::atomic<int> pictureWaitMs{30000};         // a whole picture download
    std::atomic<int> talkSendWaitMs{3000};         // a talk packet's send, its retries included
    std::atomic<int> aviDownloadSilenceMs{15000};  // an AVI download without data ends
};

// The settings, with HALVO_SETTINGS applied at first use.
Settings& GetSettings();
// Applies "name=value" pairs separated by commas; false names the first unknown or bad one.
bool ApplySettings(const std::string& text, std::string* bad = nullptr);
// Back to the defaults (tests).
void ResetSettings();

}  // namespace halvo

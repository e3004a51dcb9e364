/*
 * Keeps the library's one process-wide set of waits, codes and ports, and fills it from text. The
 * first GetSettings call applies the environment's pairs once, and later calls just return the
 * same object. ApplySettings and ResetSettings write straight into that object, so a running
 * thread sees a new value the next time it loads the field. Fields are atomic one by one, but a
 * group of them is not changed as a unit.
 */
#include "camnet/HalvoSettings.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "camproto/CameraProtocol.h"

namespace halvo {

namespace {

// Built on the first call, which the language makes thread-safe. ApplySettings uses this instead
// of GetSettings because it runs inside GetSettings' call_once, where going through the same once
// flag again would deadlock.
Settings& Storage() {
    static Settings settings;
    return settings;
}

// Base 0 lets the prefix choose the radix: "300" is 300, "0x10" is 16 and "010" is 8. Text left
// after the number fails, so "300ms" is refused. A number too large for long long saturates, and
// the caller's range check then turns it down.
bool ParseNumber(const std::string& text, long long* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == '\0';
}

}  // namespace

Settings& GetSettings() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No `bad` is passed and the result is dropped: a faulty pair in the environment ends the
        // parsing silently, with the pairs before it in force.
        if (const char* text = std::getenv("HALVO_SETTINGS")) {
            ApplySettings(text);
        }
    });
    return Storage();
}

// Pairs take effect from left to right as they are read. On a failure the earlier ones stay
// applied and the later ones are not looked at; `bad` is written only then.
bool ApplySettings(const std::string& text, std::string* bad) {
    Settings& s = Storage();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty()) {
            continue;
        }
        std::size_t eq = item.find('=');
        long long value = 0;
        std::string name = item.substr(0, eq);
        // The upper bound is the largest 32-bit value, which the address and family fields need in
        // full.
        if (eq == std::string::npos || !ParseNumber(item.substr(eq + 1), &value) || value < 0 ||
            value > 0xFFFFFFFFll) {
            if (bad) {
                *bad = item;
            }
            return false;
        }
        // Waits are capped at one hour, which also keeps the narrowing to int in range: 7200000
        // becomes 3600000.
        const int ms = static_cast<int>(value > 3600000 ? 3600000 : value);
        if (name == "connectWaitMs") {
            s.connectWaitMs = ms;
        } else if (name == "socketTimeoutMs") {
            s.socketTimeoutMs = ms;
        } else if (name == "loginReplyWaitMs") {
            s.loginReplyWaitMs = ms;
        } else if (name == "sessionIdWaitMs") {
            s.sessionIdWaitMs = ms;
        } else if (name == "requestWaitMs") {
            s.requestWaitMs = ms;
        } else if (name == "longRequestWaitMs") {
            s.longRequestWaitMs = ms;
        } else if (name == "transparentWaitMs") {
            s.transparentWaitMs = ms;
        } else if (name == "silenceMs") {
            s.silenceMs = ms;
        } else if (name == "messageWaitMs") {
            s.messageWaitMs = ms;
        } else if (name == "pictureWaitMs") {
            s.pictureWaitMs = ms;
        } else if (name == "talkSendWaitMs") {
            s.talkSendWaitMs = ms;
        } else if (name == "logoutIdleWaitMs") {
            s.logoutIdleWaitMs = ms;
        } else if (name == "dataConnectWaitMs") {
            s.dataConnectWaitMs = ms;
        } else if (name == "dataReadWaitMs") {
            s.dataReadWaitMs = ms;
        } else if (name == "streamReplyWaitMs") {
            s.streamReplyWaitMs = ms;
        } else if (name == "streamAnswerWaitMs") {
            s.streamAnswerWaitMs = ms;
        } else if (name == "streamSilenceTcpMs") {
            s.streamSilenceTcpMs = ms;
        } else if (name == "streamSilenceUdpMs") {
            s.streamSilenceUdpMs = ms;
        } else if (name == "upgradeReportWaitMs") {
            s.upgradeReportWaitMs = ms;
        } else if (name == "downloadWaitMs") {
            s.downloadWaitMs = ms;
        } else if (name == "searchReplyWaitMs") {
            s.searchReplyWaitMs = ms;
        } else if (name == "searchAckWaitMs") {
            s.searchAckWaitMs = ms;
        } else if (name == "aviDownloadSilenceMs") {
            s.aviDownloadSilenceMs = ms;
        } else if (name == "familyFirst") {
            s.familyFirst = static_cast<std::uint32_t>(value);
        } else if (name == "familySecond") {
            s.familySecond = static_cast<std::uint32_t>(value);
        } else if (name == "broadcastAddress") {
            s.broadcastAddress = static_cast<std::uint32_t>(value);
        } else if (name == "multicastInterface") {
            s.multicastInterface = static_cast<std::uint32_t>(value);
        } else if (name == "searchLocalPort") {
            // Ports keep their low 16 bits, so 70000 becomes 4464.
            s.searchLocalPort = static_cast<int>(value & 0xFFFF);
        } else if (name == "searchPort") {
            s.searchPort = static_cast<int>(value & 0xFFFF);
        } else {
            if (bad) {
                *bad = item;
            }
            return false;
        }
    }
    return true;
}

// Atomics cannot be copied, so the struct cannot be assigned whole and a new field needs its own
// line here. The once flag is not rearmed: environment pairs already applied are gone for the rest
// of the process.
void ResetSettings() {
    Settings& s = Storage();
    Settings defaults;
    s.connectWaitMs = defaults.connectWaitMs.load();
    s.socketTimeoutMs = defaults.socketTimeoutMs.load();
    s.loginReplyWaitMs = defaults.loginReplyWaitMs.load();
    s.sessionIdWaitMs = defaults.sessionIdWaitMs.load();
    s.requestWaitMs = defaults.requestWaitMs.load();
    s.longRequestWaitMs = defaults.longRequestWaitMs.load();
    s.transparentWaitMs = defaults.transparentWaitMs.load();
    s.silenceMs = defaults.silenceMs.load();
    s.messageWaitMs = defaults.messageWaitMs.load();
    s.pictureWaitMs = defaults.pictureWaitMs.load();
    s.talkSendWaitMs = defaults.talkSendWaitMs.load();
    s.logoutIdleWaitMs = defaults.logoutIdleWaitMs.load();
    s.dataConnectWaitMs = defaults.dataConnectWaitMs.load();
    s.dataReadWaitMs = defaults.dataReadWaitMs.load();
    s.familyFirst = 0;
    s.familySecond = 0;
    s.broadcastAddress = defaults.broadcastAddress.load();
    s.searchLocalPort = defaults.searchLocalPort.load();
    s.searchPort = defaults.searchPort.load();
    s.searchReplyWaitMs = defaults.searchReplyWaitMs.load();
    s.searchAckWaitMs = defaults.searchAckWaitMs.load();
    s.udpBasePort = defaults.udpBasePort.load();
    s.multicastInterface = 0;
    s.streamReplyWaitMs = defaults.streamReplyWaitMs.load();
    s.streamAnswerWaitMs = defaults.streamAnswerWaitMs.load();
    s.streamSilenceTcpMs = defaults.streamSilenceTcpMs.load();
    s.streamSilenceUdpMs = defaults.streamSilenceUdpMs.load();
    s.upgradeReportWaitMs = defaults.upgradeReportWaitMs.load();
    s.downloadWaitMs = defaults.downloadWaitMs.load();
    s.aviDownloadSilenceMs = defaults.aviDownloadSilenceMs.load();
}

}  // namespace halvo

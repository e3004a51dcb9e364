/*
 * Holds the SDK's timing and retry settings as process-wide atomics, so any thread can read or
 * change them without a lock. Setters raise values that are too small to a minimum, and a reset
 * puts the defaults back.
 */
#include "corvane/CorvaneSettings.h"

#include <atomic>

namespace corvane {

namespace {
std::atomic<int> heartbeatMs{5000};
std::atomic<int> requestTimeoutMs{10000};
std::atomic<int> stallTimeoutMs{10000};
std::atomic<bool> reconnectEnabled{false};
std::atomic<int> reconnectIntervalMs{15000};
std::atomic<int> connectWaitMs{5000};
std::atomic<int> connectTries{1};

// Limits from below only: with a minimum of 10, an input of 0 or -5 becomes 10, while 3000 passes
// unchanged.
int AtLeast(int value, int minimum) {
    return value < minimum ? minimum : value;
}
}  // namespace

void SetHeartbeatIntervalMs(int milliseconds) {
    heartbeatMs = AtLeast(milliseconds, 10);
}
int HeartbeatIntervalMs() {
    return heartbeatMs;
}
void SetRequestTimeoutMs(int milliseconds) {
    requestTimeoutMs = AtLeast(milliseconds, 10);
}
int RequestTimeoutMs() {
    return requestTimeoutMs;
}
void SetStreamStallTimeoutMs(int milliseconds) {
    stallTimeoutMs = AtLeast(milliseconds, 10);
}
int StreamStallTimeoutMs() {
    return stallTimeoutMs;
}

bool ReconnectEnabled() {
    return reconnectEnabled;
}
int ReconnectIntervalMs() {
    return reconnectIntervalMs;
}
void SetReconnectSettings(bool enabled, int intervalMs) {
    // The interval is stored before the switch, so a thread that sees reconnecting turned on by
    // this call and then reads the interval does not get the older one.
    reconnectIntervalMs = AtLeast(intervalMs, 10);
    reconnectEnabled = enabled;
}

int ConnectWaitMs() {
    return connectWaitMs;
}
int ConnectTries() {
    return connectTries;
}
void SetConnectSettings(int waitMs, int tries) {
    connectWaitMs = AtLeast(waitMs, 10);
    connectTries = AtLeast(tries, 1);
}

void ResetSettings() {
    heartbeatMs = 5000;
    requestTimeoutMs = 10000;
    stallTimeoutMs = 10000;
    reconnectEnabled = false;
    reconnectIntervalMs = 15000;
    connectWaitMs = 5000;
    connectTries = 1;
}

}  // namespace corvane

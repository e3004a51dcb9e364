#pragma once

// Waits of the recorder SDK that tests shorten. They are not part of the SDK's calls.

namespace corvane {

// How often an idle control connection sends a heartbeat; three missed answers in a row
// count as a lost connection. 5000 ms.
void SetHeartbeatIntervalMs(int milliseconds);
int HeartbeatIntervalMs();

// How long a request waits for its reply. 10000 ms.
void SetRequestTimeoutMs(int milliseconds);
int RequestTimeoutMs();

// A data connection that delivers nothing for this long is dropped: a live stream opens it
// again, a playback, download or talk ends with a failure. 10000 ms.
void SetStreamStallTimeoutMs(int milliseconds);
int StreamStallTimeoutMs();

// Reconnect settings of CORVANE_SetReconnect, read by every session.
bool ReconnectEnabled();
int ReconnectIntervalMs();
void SetReconnectSettings(bool enabled, int intervalMs);

// Connect settings of CORVANE_SetConnectTime.
int ConnectWaitMs();
int ConnectTries();
void SetConnectSettings(int waitMs, int tries);

// Resets every setting to its default (CORVANE_Init does it).
void ResetSettings();

}  // namespace corvane

#pragma once

// Pieces of the device manager's auto-login thread that tests reach: the back-off of the
// connect time-out, the pause between passes and the resolution of a device's host text.

#include <cstdint>
#include <string>

// The connect time-out of the first pass; it doubles after every pass until it reaches
// kAutoLoginMaxConnectMs and never shrinks again.
inline constexpr int kAutoLoginFirstConnectMs = 1600;
inline constexpr int kAutoLoginMaxConnectMs = 6400;
// Logins of one pass that run at once.
inline constexpr int kAutoLoginParallel = 16;

// The time-out of the pass after one that used `connectTimeoutMs`.
int NextAutoLoginConnectMs(int connectTimeoutMs);
// The pause after a pass, given the time-out the next pass will use: twice that time-out,
// or the test setting below.
int AutoLoginPauseMs(int nextConnectTimeoutMs);

// Test settings inside the library (not used by the program): a pause other than twice the
// time-out (0 restores it), and an observer told the time-out at the start of every pass
// (null removes it). The observer runs on the auto-login thread.
void SetAutoLoginPauseMs(int milliseconds);
using AutoLoginPassObserver = void (*)(int connectTimeoutMs, void* user);
void SetAutoLoginPassObserver(AutoLoginPassObserver observer, void* user);
// Login threads the passes of every manager have started so far.
std::uint64_t AutoLoginThreadsStarted();

// The dotted IPv4 address to log in to for a device's host text: the text itself when it is
// a dotted address, else the first IPv4 address the name resolves to. False (skip the
// device for this pass) for 0.0.0.0 and for a name that does not resolve.
bool ResolveDeviceAddress(const char* host, std::string& address);

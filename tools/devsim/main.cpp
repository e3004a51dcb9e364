// devsim: simulated recorders and IP cameras for trying the client by hand.
//
//   devsim [--listen ADDRESS] [--port PORT] [--recorders N] [--cameras N] [--channels N]
//          [--audio N] [--user NAME] [--password TEXT] [--days N] [--talk tone|echo]
//          [--talk-codec alaw|adpcm] [--content pattern|camera] [--alarm-every SECONDS]
//          [--search-port PORT] [--decoders N] [--unpaced] [--clip FILE]
//
// Recorder i listens on PORT + i, camera j on PORT + recorders + j. It runs until
// interrupted and logs what it serves.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devsim/CameraServer.h"
#include "devsim/DecoderServer.h"
#include "devsim/RecorderServer.h"
#include "devsim/SearchResponder.h"
#include "devsim/VideoClip.h"

namespace {

// Turns the command line into options, starts the simulated devices in one process and then waits
// until a signal asks it to stop. Recorders start first, then cameras, the LAN search responder
// and the decoders; the search list and the decoders' first picture use the ports that earlier
// servers report, so this order matters. The waiting loop also drives the optional alarms on the
// recorders. The flag declared here is the only state shared with the signal handler, and its type
// is one that a handler may portably write.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag, because printing, locking or stopping servers is not allowed inside a signal
// handler. The main loop does the real shutdown once it wakes.
void OnSignal(int) {
    stopRequested = 1;
}

// Goes to stderr, also for --help. The defaults are plain text here, so a change to an initial
// value in main or in the option structs has to be repeated in this text.
void Usage() {
    std::fprintf(
        stderr,
        "usage: devsim [--listen ADDRESS] [--port PORT] [--recorders N] [--cameras N]\n"
        "              [--channels N] [--audio N] [--user NAME] [--password TEXT] [--days N]\n"
        "              [--talk tone|echo] [--talk-codec alaw|adpcm] [--content pattern|camera]\n"
        "              [--alarm-every SECONDS] [--search-port PORT] [--decoders N]\n"
        "              [--unpaced] [--clip FILE]\n"
        "defaults: --listen 127.0.0.1 --port 6036 --recorders 1 --cameras 0 --channels 4\n"
        "          --audio 1 --user admin --password admin --days 7 --talk tone\n"
        "          --talk-codec alaw --content pattern --search-port 18152 (0: no LAN\n"
        "          search answers) --decoders 0\n"
        "decoders listen on 127.0.0.1 after the cameras and answer discovery probes on\n"
        "234.55.55.55:23456 on the loopback interface only; --unpaced sends the recorders'\n"
        "live video as fast as the client takes it, two seconds of pictures over and over\n"
        "(for benchmarks); --clip replays an H.264 clip (Annex B, starting with a key\n"
        "frame) in a loop on every live stream instead of the channels' pictures\n");
}

// Reads a whole decimal number within [minimum, maximum]; a bad one is reported with the
// allowed range.
bool ParseNumber(const std::string& option, const char* text, int minimum, int maximum, int* out) {
    // strtol leaves end at the first character it did not read, so "12x" stops at the x and is
    // rejected. An empty string would leave end at the terminator and needs its own test. Leading
    // blanks and a sign are accepted. A number too big for long comes back as the largest or
    // smallest long, which the ranges used below exclude. On failure the output keeps its old
    // value.
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < minimum || value > maximum) {
        std::fprintf(stderr, "devsim: %s takes a number from %d to %d, not \"%s\"\n",
                     option.c_str(), minimum, maximum, text);
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// The limit counts bytes, not characters, so a name with non-ASCII letters reaches it sooner; a
// text of exactly the limit passes, and so does an empty one. The error message leaves out the
// text itself, which matters because passwords come through here too.
bool ParseText(const std::string& option, const char* text, std::size_t maximumBytes,
               std::string* out) {
    if (std::strlen(text) > maximumBytes) {
        std::fprintf(stderr, "devsim: %s takes at most %zu bytes\n", option.c_str(), maximumBytes);
        return false;
    }
    *out = text;
    return true;
}

// Maps two exact, case-sensitive words to a bool: the first gives false, the second true. Any
// other word leaves the output unchanged.
bool ParseChoice(const std::string& option, const char* text, const char* first, const char* second,
                 bool* isSecond) {
    if (std::strcmp(text, first) != 0 && std::strcmp(text, second) != 0) {
        std::fprintf(stderr, "devsim: %s takes %s or %s, not \"%s\"\n", option.c_str(), first,
                     second, text);
        return false;
    }
    *isSecond = std::strcmp(text, second) == 0;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    int port = 6036;
    int recorders = 1;
    int cameras = 0;
    int decoders = 0;
    devsim::RecorderOptions options;
    // One audio channel fits even --channels 1, so lowering the channel count alone never trips
    // the audio check after the loop.
    options.audioChannels = 1;
    int alarmEvery = 0;  // seconds; 0 no alarms
    int searchPort = camproto::kSearchReplyPort;
    bool unpaced = false;
    // Options other than --unpaced and --help come as a pair of name and value, and the increment
    // at the bottom steps over the value. --unpaced has to continue before that, or it would
    // swallow the next option. A repeated option overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--unpaced") {
            unpaced = true;
            continue;
        }
        // Null when the option is the last word. Each branch that needs a value also tests ok, so
        // a missing value falls through to the final else.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (option == "--help" || option == "-h") {
            Usage();
            return 0;
        } else if (option == "--listen" && ok) {
            address = value;
        } else if (option == "--port" && ok) {
            ok = ParseNumber(option, value, 0, 65535, &port);
        } else if (option == "--decoders" && ok) {
            ok = ParseNumber(option, value, 0, 16, &decoders);
        } else if (option == "--recorders" && ok) {
            ok = ParseNumber(option, value, 1, 64, &recorders);
        } else if (option == "--cameras" && ok) {
            ok = ParseNumber(option, value, 0, 64, &cameras);
        } else if (option == "--channels" && ok) {
            ok = ParseNumber(option, value, 1, 128, &options.channels);
        } else if (option == "--audio" && ok) {
            ok = ParseNumber(option, value, 0, 128, &options.audioChannels);
        } else if (option == "--user" && ok) {
            ok = ParseText(option, value, 31, &options.accounts[0].user);
        } else if (option == "--password" && ok) {
            ok = ParseText(option, value, 31, &options.accounts[0].password);
        } else if (option == "--days" && ok) {
            ok = ParseNumber(option, value, 0, 366, &options.recordings.days);
        } else if (option == "--talk" && ok) {
            ok = ParseChoice(option, value, "tone", "echo", &options.talkEcho);
        } else if (option == "--alarm-every" && ok) {
            ok = ParseNumber(option, value, 1, 3600, &alarmEvery);
        } else if (option == "--content" && ok) {
            ok = ParseChoice(option, value, "pattern", "camera", &options.cameraLikeVideo);
        } else if (option == "--clip" && ok) {
            std::string error;
            // The clip is read while parsing, so a bad file ends the run before any server
            // listens. It sits in the shared options, from which each recorder takes its copy.
            options.liveClip = devsim::LoadVideoClipFile(value, &error);
            if (!options.liveClip) {
                std::fprintf(stderr, "devsim: --clip %s\n", error.c_str());
                return 2;
            }
        } else if (option == "--search-port" && ok) {
            ok = ParseNumber(option, value, 0, 65535, &searchPort);
        } else if (option == "--talk-codec" && ok) {
            bool adpcm = false;
            ok = ParseChoice(option, value, "alaw", "adpcm", &adpcm);
            // A wrong word leaves adpcm false and so sets 6 here, but ok is then false too and the
            // run ends before the tag is used.
            options.talkFormatTag = adpcm ? 17 : 6;
        } else {
            // Tells a known option without its value from an unknown one. A new option with a
            // value needs an entry here as well as a branch above, or leaving out its value would
            // report it as unknown.
            static const char* const kKnown[] = {
                "--listen",      "--port",        "--recorders",  "--cameras",
                "--channels",    "--audio",       "--user",       "--password",
                "--days",        "--talk",        "--talk-codec", "--content",
                "--alarm-every", "--search-port", "--decoders",   "--clip"};
            bool known = false;
            for (const char* name : kKnown) {
                known = known || option == name;
            }
            if (!known) {
                std::fprintf(stderr, "devsim: unknown option %s\n", option.c_str());
            } else {
                std::fprintf(stderr, "devsim: %s needs a value\n", option.c_str());
            }
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
        ++i;
    }
    // Checked after the loop because options may come in any order: --audio 8 --channels 16 is
    // fine although 8 may exceed the default channel count when it is read.
    if (options.audioChannels > options.channels) {
        std::fprintf(stderr, "devsim: --audio %d is more than --channels %d\n",
                     options.audioChannels, options.channels);
        return 2;
    }
    // The last port used is port plus the number of servers minus one: 65535 with one recorder
    // just fits, while one more camera would need 65536. Past that, the casts to 16 bits below
    // would wrap around. Port 0 is exempt because it is passed unchanged to each server.
    if (port != 0 && port + recorders + cameras + decoders - 1 > 65535) {
        std::fprintf(stderr, "devsim: port range past 65535\n");
        return 2;
    }

    // Installed before the servers start, so an interrupt during startup only sets the flag;
    // startup finishes, the loop is skipped and the servers are stopped as usual.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::vector<std::unique_ptr<devsim::RecorderServer>> servers;
    for (int i = 0; i < recorders; ++i) {
        // Each recorder works from its own copy, so name, seed and serial number can differ. The
        // seed depends only on the position, so recorder 1 gets the same seed in every run.
        devsim::RecorderOptions own = options;
        own.name = "devsim recorder " + std::to_string(i + 1);
        own.recordings.seed = static_cast<std::uint32_t>(i + 1);
        own.serialNumber = i + 1;
        auto server = std::make_unique<devsim::RecorderServer>(own);
        server->SetVerbose(true);
        if (unpaced) {
            server->SetPaced(false);
            server->SetRepeatPictures(true);
        }
        std::string error;
        if (!server->Start(address, static_cast<std::uint16_t>(port == 0 ? 0 : port + i), &error)) {
            std::fprintf(stderr, "devsim: cannot listen on %s:%d: %s\n", address.c_str(), port + i,
                         error.c_str());
            return 1;
        }
        // Prints the port the server reports, since with --port 0 it cannot be worked out from the
        // options.
        std::printf("recorder %d: %s:%u, %d channels, %d days of recordings, user %s\n", i + 1,
                    address.c_str(), server->Port(), own.channels, own.recordings.days,
                    own.accounts[0].user.c_str());
        // Output to a pipe or file is buffered in blocks; without the flush a script waiting for
        // this line would not see it while the process runs.
        std::fflush(stdout);
        servers.push_back(std::move(server));
    }
    std::vector<std::unique_ptr<devsim::CameraServer>> cameraServers;
    for (int i = 0; i < cameras; ++i) {
        // Cameras take only the account from the command line; --channels, --days and the other
        // recorder settings do not reach them.
        devsim::CameraOptions own;
        own.user = options.accounts[0].user;
        own.password = options.accounts[0].password;
        own.name = "devsim camera " + std::to_string(i + 1);
        auto server = std::make_unique<devsim::CameraServer>(own);
        server->SetVerbose(true);
        std::string error;
        // Cameras follow the recorders: with port 6036 and two recorders, the first camera gets
        // 6038.
        int cameraPort = port == 0 ? 0 : port + recorders + i;
        if (!server->Start(address, static_cast<std::uint16_t>(cameraPort), &error)) {
            std::fprintf(stderr, "devsim: cannot listen on %s:%d: %s\n", address.c_str(),
                         cameraPort, error.c_str());
            return 1;
        }
        std::printf("camera %d: %s:%u, user %s\n", i + 1, address.c_str(), server->Port(),
                    own.user.c_str());
        std::fflush(stdout);
        cameraServers.push_back(std::move(server));
    }
    // The LAN search finds every simulated device at the listen address.
    devsim::SearchResponder search;
    if (searchPort != 0) {
        std::vector<camproto::DeviceSearchRecord> found;
        for (std::size_t i = 0; i < servers.size(); ++i) {
            const int channels = options.channels;
            // The first threshold reached from the top wins: 40 channels give 53, 16 give 12, 8
            // give 11 and 4 give 0.
            const std::uint32_t model = channels >= 32   ? 53
                                        : channels >= 16 ? 12
                                        : channels >= 8  ? 11
                                                         : 0;
            // The name must be built as at startup, or search results would not match the
            // recorder. The last part of the hardware address runs from 10 to 73 for up to 64
            // recorders, so it keeps two digits; cameras differ in the part before it.
            found.push_back(devsim::SearchResponder::Record(
                camproto::SEARCH_KIND_RECORDER, "devsim recorder " + std::to_string(i + 1), address,
                servers[i]->Port(), model, "02:00:00:00:00:" + std::to_string(10 + i)));
        }
        for (std::size_t i = 0; i < cameraServers.size(); ++i) {
            found.push_back(devsim::SearchResponder::Record(
                camproto::SEARCH_KIND_CAMERA, "devsim camera " + std::to_string(i + 1), address,
                cameraServers[i]->Port(), 0, "02:00:00:00:01:" + std::to_string(10 + i)));
        }
        search.SetDevices(std::move(found));
        std::string error;
        // A failure here is only reported, since the servers already listen and can be reached by
        // address.
        if (search.Start(address, static_cast<std::uint16_t>(searchPort), &error)) {
            std::printf("LAN search answers: %s:%u (udp)\n", address.c_str(), search.Port());
        } else {
            std::fprintf(stderr, "devsim: no LAN search answers on %s:%d: %s\n", address.c_str(),
                         searchPort, error.c_str());
        }
        std::fflush(stdout);
    }
    std::vector<std::unique_ptr<devsim::DecoderServer>> decoderServers;
    for (int i = 0; i < decoders; ++i) {
        devsim::DecoderOptions own;
        own.name = "devsim decoder " + std::to_string(i + 1);
        own.mac[5] = static_cast<std::uint8_t>(i + 1);
        // Fixed for every decoder; --user and --password have no effect on this list.
        own.accounts = {{"operator", "operator"}};
        auto server = std::make_unique<devsim::DecoderServer>(own);
        server->SetVerbose(true);
        std::string error;
        int decoderPort = port == 0 ? 0 : port + recorders + cameras + i;
        // Discovery starts only once the decoder listens, because the second call is skipped when
        // the first fails.
        if (!server->Start(static_cast<std::uint16_t>(decoderPort), &error) ||
            !server->StartDiscovery(&error)) {
            std::fprintf(stderr, "devsim: decoder %d on 127.0.0.1:%d: %s\n", i + 1, decoderPort,
                         error.c_str());
            return 1;
        }
        // Its first output already shows the first recorder's channel i + 1.
        if (!servers.empty()) {
            // The remainder wraps the 1-based channel: with 4 channels, the fifth decoder shows
            // channel 1 again.
            server->ShowSource(0, address, servers[0]->Port(),
                               static_cast<std::uint32_t>(i % options.channels + 1));
        }
        std::printf("decoder %d: 127.0.0.1:%u, users admin and operator\n", i + 1, server->Port());
        std::fflush(stdout);
        decoderServers.push_back(std::move(server));
    }
    // With --alarm-every, each period raises a motion alarm and a motion record status on one
    // channel, and the next period clears them; the channel moves on every other period.
    auto nextAlarm = std::chrono::steady_clock::now() + std::chrono::seconds(alarmEvery);
    int alarmTick = 0;
    while (!stopRequested) {
        // Bounds how late a stop request or a due alarm is noticed to roughly this interval.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (alarmEvery <= 0 || std::chrono::steady_clock::now() < nextAlarm) {
            continue;
        }
        // Advances from the planned time, not from now, so the delay of each wake-up does not add
        // up over a long run.
        nextAlarm += std::chrono::seconds(alarmEvery);
        // With 2 channels, ticks 0 and 1 raise and clear channel 0, ticks 2 and 3 channel 1, and
        // tick 4 is back at channel 0. Channels count from 0 here, unlike in the ShowSource call.
        const int channel = (alarmTick / 2) % options.channels;
        const bool raise = alarmTick % 2 == 0;
        ++alarmTick;
        for (auto& server : servers) {
            if (raise) {
                server->SetAlarms({devsim::AlarmEntry{0, 0, channel}});
                server->SetRecordStatus({devsim::RecordStatusEntry{4, channel}});
            } else {
                server->SetAlarms({});
                server->SetRecordStatus({});
            }
        }
    }
    // Stops the users before what they use: the responder names the devices and the decoders show
    // a recorder's channel, so the recorders go last.
    search.Stop();
    for (auto& server : decoderServers) {
        server->Stop();
    }
    for (auto& server : cameraServers) {
        server->Stop();
    }
    for (auto& server : servers) {
        server->Stop();
    }
    return 0;
}

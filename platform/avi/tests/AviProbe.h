/*
 * Runs ffprobe on a file through a shell and turns its key=value lines into one struct that a test
 * can compare. Standard error is merged into the same pipe, so a line without an equals sign is
 * kept as error text. The file counts as readable only after a clean exit, with no such text and a
 * video codec found.
 */
#pragma once

// Reading back what the program wrote as AVI with ffprobe (tests).

#include <cstdio>
#include <cstdlib>
#include <string>

// What ffprobe reads of an AVI file; `ok` false when it cannot read it.
struct ProbedAvi {
    bool ok = false;
    std::string videoCodec;
    int width = 0;
    int height = 0;
    int videoFrames = 0;
    std::string videoRate;  // frames a second as a fraction, "25/1"
    int audioFrames = 0;    // audio packets: one a chunk the writer was given
    double durationSeconds = 0;
    std::string audioCodec;
    std::string errors;
};

// The path goes between single quotes for the shell, so it must not contain one.
inline ProbedAvi ProbeAvi(const std::string& path) {
    ProbedAvi probed;
    std::string command =
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,codec_name,width,height,avg_frame_rate,nb_read_frames:format=duration "
        "-of default=nw=1 '" +
        path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return probed;
    }
    char line[512];
    // ffprobe prints a stream's codec_name before its codec_type, so the name waits in codec until
    // the type tells which field gets it. The type then stays set for the rate and frame count
    // that follow.
    std::string type;
    std::string codec;
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
            probed.errors += text + "\n";
            continue;
        }
        std::string key = text.substr(0, equals);
        std::string value = text.substr(equals + 1);
        if (key == "codec_name") {
            codec = value;
        } else if (key == "codec_type") {
            type = value;
            if (type == "video") {
                probed.videoCodec = codec;
            } else if (type == "audio") {
                probed.audioCodec = codec;
            }
        } else if (key == "width") {
            probed.width = std::atoi(value.c_str());
        } else if (key == "height") {
            probed.height = std::atoi(value.c_str());
        } else if (key == "nb_read_frames" && type == "video") {
            probed.videoFrames = std::atoi(value.c_str());
        } else if (key == "nb_read_frames" && type == "audio") {
            probed.audioFrames = std::atoi(value.c_str());
        } else if (key == "avg_frame_rate" && type == "video") {
            // Audio streams report a rate too ("0/0"), which must not replace the video rate.
            probed.videoRate = value;
        } else if (key == "duration") {
            probed.durationSeconds = std::atof(value.c_str());
        }
    }
    int status = pclose(pipe);
    probed.ok = status == 0 && probed.errors.empty() && !probed.videoCodec.empty();
    return probed;
}

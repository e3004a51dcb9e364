// devsim in a process of its own, for benchmarks that must not count its encoding: recorders
// on free ports of 127.0.0.1, found beside the benchmark program.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

class DevsimProcess {
public:
    // `recorders` recorders (at most 64) of `channels` channels of camera-like content, no
    // audio, no recordings, no LAN search answers; `extra` options follow those.
    explicit DevsimProcess(int channels, const std::vector<std::string>& extra = {},
                           int recorders = 1) {
        const std::string program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "devsim").string();
        std::vector<std::string> words = {program,
                                          "--port",
                                          "0",
                                          "--recorders",
                                          std::to_string(recorders),
                                          "--channels",
                                          std::to_string(channels),
                                          "--audio",
                                          "0",
                                          "--content",
                                          "camera",
                                          "--days",
                                          "0",
                                          "--search-port",
                                          "0"};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        int pipeFds[2] = {-1, -1};
        if (pipe(pipeFds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        // "recorder 1: 127.0.0.1:PORT, ...", one line a recorder.
        output_ = fdopen(pipeFds[0], "r");
        char line[256] = {};
        while (output_ != nullptr && static_cast<int>(ports_.size()) < recorders &&
               std::fgets(line, sizeof(line), output_) != nullptr) {
            const char* host = std::strstr(line, "127.0.0.1:");
            if (std::strncmp(line, "recorder ", 9) == 0 && host != nullptr) {
                ports_.push_back(std::atoi(host + 10));
            }
        }
        if (static_cast<int>(ports_.size()) != recorders) {
            ports_.clear();
        }
    }
    ~DevsimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ != nullptr) {
            std::fclose(output_);
        }
    }
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;

    // The first recorder's port, 0 when devsim did not start.
    int Port() const { return ports_.empty() ? 0 : ports_.front(); }
    // Every recorder's port; empty when devsim did not start them all.
    const std::vector<int>& Ports() const { return ports_; }
    // CPU seconds the process has used so far (user + system), from /proc.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) {
            return 0;
        }
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double ticks = 0;
        for (int index = 3; fields >> field && index <= 15; ++index) {
            if (index == 14 || index == 15) {  // utime, stime
                ticks += std::stod(field);
            }
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = -1;
    std::vector<int> ports_;
    FILE* output_ = nullptr;
};

}  // namespace bench

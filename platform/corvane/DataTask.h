#pragma once

#include <memory>

namespace corvane {

class RecorderSession;

enum class DataTaskKind { Playback, Download, Talk, Upgrade };

// A playback, download, talk or upgrade: a data connection of one login with the thread that serves
// it. The registry keeps them by handle and stops them with their login.
class DataTask {
public:
    virtual ~DataTask() = default;

    virtual DataTaskKind Kind() const = 0;
    virtual const std::shared_ptr<RecorderSession>& Session() const = 0;
    // Ends the task and joins its thread; from the task's own thread (inside a callback) it
    // only marks it, and no callback follows.
    virtual void Stop() = 0;
    // 1 running, 0 ended, -1 failed.
    virtual int Status() = 0;
};

}  // namespace corvane

#pragma once

// The accept loop of devsim's TCP servers: every connection is served on a thread of its own,
// and the threads of connections that have ended are joined on the next pass.

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace devsim {

// Runs until `running` clears (checked at least every 100 ms). For each accepted socket
// `make(fd)` gives the connection's record (with a `thread` and an atomic `done`), whose
// thread runs `serve(record)` and then sets `done`; an ended record is joined, handed to
// `reap` and dropped under `lock`, which also guards the list when a record is added.
template <typename Connection, typename Make, typename Serve, typename Reap>
void AcceptConnections(int listenFd, const std::atomic<bool>& running, std::mutex& lock,
                       std::list<std::unique_ptr<Connection>>& connections, Make make, Serve serve,
                       Reap reap) {
    while (running) {
        pollfd waiter{listenFd, POLLIN, 0};
        const int ready = ::poll(&waiter, 1, 100);
        {
            std::lock_guard<std::mutex> guard(lock);
            for (auto it = connections.begin(); it != connections.end();) {
                if ((*it)->done) {
                    (*it)->thread.join();
                    reap(**it);
                    it = connections.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (ready <= 0 || !running) {
            continue;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::unique_ptr<Connection> connection = make(fd);
        Connection* raw = connection.get();
        std::lock_guard<std::mutex> guard(lock);
        connection->thread = std::thread([serve, raw] {
            serve(*raw);
            raw->done = true;
        });
        connections.push_back(std::move(connection));
    }
}

}  // namespace devsim

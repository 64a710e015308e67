// A TCP relay on 127.0.0.1 between the programs under test and a real
// server, which can go silent: while frozen it keeps every connection open
// and every byte where it is, as a server stopped with SIGSTOP does (its
// kernel still accepts, and nothing answers). With no target it is a
// listener that accepts and never answers at all.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

class TcpRelay {
public:
    // `targetPort` 0: nothing behind it.
    explicit TcpRelay(int targetPort = 0) : m_targetPort(targetPort) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(m_listener, 16) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { relay(); });
    }
    ~TcpRelay() {
        m_done = true;
        m_thread.join();
        for (auto [a, b] : m_pairs) {
            ::close(a);
            ::close(b);
        }
        ::close(m_listener);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }
    void freeze(bool frozen) { m_frozen = frozen; }

private:
    void relay() {
        std::vector<int> silent; // accepted with no target
        while (!m_done) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            if (!m_frozen)
                for (auto [a, b] : m_pairs) {
                    fds.push_back({a, POLLIN, 0});
                    fds.push_back({b, POLLIN, 0});
                }
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            std::vector<std::pair<int, int>> ended;
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const auto& pair = m_pairs[(i - 1) / 2];
                const int from = fds[i].fd;
                const int to = from == pair.first ? pair.second : pair.first;
                char bytes[16384];
                const ssize_t got = ::read(from, bytes, sizeof bytes);
                if (got <= 0) {
                    ended.push_back(pair);
                    continue;
                }
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t n = ::write(to, bytes + sent, std::size_t(got - sent));
                    if (n <= 0)
                        break;
                    sent += n;
                }
            }
            // Either end closing ends the pair (after this round's reads).
            for (const auto& pair : ended) {
                const auto it = std::find(m_pairs.begin(), m_pairs.end(), pair);
                if (it == m_pairs.end())
                    continue;
                ::close(pair.first);
                ::close(pair.second);
                m_pairs.erase(it);
            }
            if (fds[0].revents & POLLIN)
                accept(silent);
        }
        for (int fd : silent)
            ::close(fd);
    }

    void accept(std::vector<int>& silent) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        if (m_targetPort == 0) {
            silent.push_back(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(m_targetPort));
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        m_pairs.emplace_back(client, server);
    }

    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_frozen{false};
    std::atomic<bool> m_done{false};
    std::vector<std::pair<int, int>> m_pairs; // the relay thread's own
    std::thread m_thread;
};

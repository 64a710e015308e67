// The calls one thread makes to a results store, watched from another. A
// call that outlives its limit waits on a server that answers nothing, not
// even its own statement timeout (a frozen server, a network gone without a
// word); its connection is then cut from outside, and the call returns
// with an error.
#pragma once

#include "core/results/PostgresSocket.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>

class StoreCallWatch {
public:
    // Marks a store call for as long as it lives, on the calling thread.
    class Call {
    public:
        explicit Call(StoreCallWatch& watch) : m_watch(watch) {
            m_watch.m_busySince = std::max<qint64>(1, nowMs());
        }
        ~Call() { m_watch.m_busySince = 0; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        StoreCallWatch& m_watch;
    };

    // The connection's socket (-1: none), as the calling thread opens and
    // closes it.
    void setSocket(qintptr socket) { m_socket = socket; }
    qintptr socket() const { return m_socket.load(); }

    // Any thread: cuts the connection when a call has lasted more than
    // `limitMs`; true when it did.
    bool cutIfOverdue(qint64 limitMs) {
        const qint64 since = m_busySince.load();
        if (since <= 0 || nowMs() - since <= limitMs)
            return false;
        abortConnection(m_socket.load());
        return true;
    }
    // Any thread: cuts the connection, whatever it is doing.
    void cut() { abortConnection(m_socket.load()); }

private:
    static qint64 nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::atomic<qint64> m_busySince{0};
    std::atomic<qintptr> m_socket{-1};
};

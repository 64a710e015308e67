// Window timers by number: each window starts and stops its timers by a small
// id (1, 2) as the run logic describes them, and learns from a Qt timer event
// which numbered timer ticked. Ticks arrive on the window's thread.
#pragma once

#include <QObject>
#include <map>

class NumberedTimers {
public:
    explicit NumberedTimers(QObject* owner) : m_owner(owner) {}

    // (Re)starts timer `id` with the period `ms`.
    void set(int id, int ms) {
        kill(id);
        m_timers[id] = m_owner->startTimer(ms, Qt::PreciseTimer);
    }
    void kill(int id) {
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        m_owner->killTimer(it->second);
        m_timers.erase(it);
    }
    bool isActive(int id) const { return m_timers.count(id) != 0; }
    // The number of the timer behind a Qt timer id, 0 when it is none of ours.
    int idOf(int qtTimerId) const {
        for (const auto& [id, qtId] : m_timers)
            if (qtId == qtTimerId)
                return id;
        return 0;
    }

private:
    QObject* m_owner;
    std::map<int, int> m_timers;
};

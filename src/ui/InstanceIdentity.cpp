/*
 * Claims the instance name through an InstanceServer and, while the name is taken, tries again
 * every second on a timer. The retries need a running event loop.
 */
#include "ui/InstanceIdentity.h"

#include "ui/InstanceServer.h"

#include <QTimer>

InstanceIdentity::InstanceIdentity(const QString& name, QObject* pParent)
    : QObject(pParent), m_name(name), m_server(std::make_unique<InstanceServer>(name)) {}

InstanceIdentity::~InstanceIdentity() = default;

bool InstanceIdentity::listen() {
    if (m_server->isListening())
        return true;
    switch (m_server->listen()) {
    case InstanceServer::Outcome::Listening:
        return true;
    case InstanceServer::Outcome::Failed:
        return false;
    case InstanceServer::Outcome::NameInUse:
        break;
    }
    // The probe must come before removeStale, which would otherwise take the name from a live
    // copy.
    if (otherInstanceRunning(m_name))
        return false;
    // Left behind by a copy that did not end normally.
    m_server->removeStale();
    // Tried once more only; another copy may have claimed the name since the removal.
    return m_server->listen() == InstanceServer::Outcome::Listening;
}

void InstanceIdentity::listenWhenFree() {
    if (listen())
        return;
    // Repeated calls reuse the one timer, which this object owns as its parent.
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setInterval(1000);
        connect(m_retry, &QTimer::timeout, this, [this] {
            if (listen())
                m_retry->stop();
        });
    }
    m_retry->start();
}

bool InstanceIdentity::isListening() const {
    return m_server->isListening();
}

bool InstanceIdentity::otherInstanceRunning(const QString& name) {
    return InstanceServer::answers(name);
}

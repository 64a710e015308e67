// The server behind an InstanceIdentity, and the probe that asks whether one
// answers. One implementation per platform: a plain Unix-domain socket on
// Linux (InstanceServer_unix.cpp), so that the station loads no network
// library to start; a Qt local server, a named pipe, on Windows
// (InstanceServer_win.cpp).
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class InstanceServer {
public:
    explicit InstanceServer(const QString& name);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    enum class Outcome { Listening, NameInUse, Failed };

    Outcome listen();
    bool isListening() const;
    // Removes what a copy that did not end normally left behind.
    void removeStale();

    // True only when a live server answers under the name.
    static bool answers(const QString& name);

private:
    void close();

    QString m_name;
    qintptr m_socket = -1;               // Linux: the listening socket
    std::unique_ptr<QObject> m_listener; // accepts the probes and drops them
};

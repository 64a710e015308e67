// The identity "New_QDV2_6" by which a copy of the program started while
// another runs recognises the first one (it then works on the second port).
//
// The main window of a running copy listens on a local server of that name
// (a socket file in the temporary folder on Unix, where Qt's local servers
// put it, so copies built either way find each other; a named pipe on
// Windows). A copy that ends abnormally leaves the socket file behind; only a
// server that accepts a connection counts as a running copy, so a stale file
// is ignored by the probe and removed by the next copy that listens. A live
// name is never taken over: a second copy, which cannot listen, is still found
// by a third one through the first.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class InstanceServer;
class QTimer;

inline const QString kInstanceName = QStringLiteral("New_QDV2_6");

class InstanceIdentity : public QObject {
    Q_OBJECT
public:
    explicit InstanceIdentity(const QString& name = kInstanceName, QObject* pParent = nullptr);
    ~InstanceIdentity() override;

    // Starts answering under the name. False when another live copy holds it
    // or the name cannot be taken.
    bool listen();
    // Listens now, or as soon as the copy holding the name has ended, so
    // that a later copy still finds a running one.
    void listenWhenFree();
    bool isListening() const;
    QString name() const { return m_name; }

    // True only when a live server answers under the name.
    static bool otherInstanceRunning(const QString& name = kInstanceName);

private:
    QString m_name;
    std::unique_ptr<InstanceServer> m_server;
    QTimer* m_retry = nullptr;
};

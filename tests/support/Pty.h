// A pseudo-terminal pair for tests: the test holds the master and plays the
// instrument; the code under test opens the slave path as its serial port.
#pragma once

#include <QByteArray>
#include <QString>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes all bytes to the master side.
    bool write(const QByteArray& bytes);
    // Reads from the master until `count` bytes have arrived or `timeoutMs`
    // passed; returns what arrived. Qt events are processed while waiting.
    QByteArray read(int count, int timeoutMs);
    // Reads whatever arrives within `timeoutMs`.
    QByteArray readFor(int timeoutMs);

    // Closes the master side, as a pulled USB adapter would end the line:
    // whoever holds the slave sees a hang-up, and the slave's name goes.
    void hangUp();

private:
    int m_master = -1;
    int m_slaveKeepAlive = -1; // keeps the line up while the slave is reopened
    QString m_slavePath;
};

// SimulatorLine is the simulator's end of the serial line: either the master of a
// new pseudo-terminal, whose slave path the host opens as its port, or a
// serial device set to the instrument's 4800 baud, 8N1, raw.
#pragma once

#include <QString>

class SimulatorLine {
public:
    SimulatorLine() = default;
    ~SimulatorLine();
    SimulatorLine(const SimulatorLine&) = delete;
    SimulatorLine& operator=(const SimulatorLine&) = delete;

    // A new pseudo-terminal. The slave is held open here as well and set raw,
    // so the line neither hangs up nor echoes while the host is not attached
    // or reopens its port.
    bool openPty(QString* error);
    bool openDevice(const QString& path, QString* error);

    int fd() const { return m_fd; }
    // The path the host opens: the pty slave, or the device itself.
    QString pathOf() const { return m_path; }

private:
    void close();

    int m_fd = -1;
    int m_slaveKeepAlive = -1;
    QString m_path;
};

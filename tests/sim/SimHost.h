// The host's end of the line for the simulator tests: the station's own
// SerialChannel on the pty slave, with every block it delivers kept in order.
#pragma once

#include "core/link/Protocol.h"
#include "core/link/SerialChannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

// A unit frame as the host's walk finds it.
struct WalkedFrame {
    int unit = 0; // number on the wire
    int type = 0;
    QByteArray bytes;
    int status() const { return std::uint8_t(bytes.at(4)); }
    float time() const {
        return decodeTime(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 4);
    }
};

// The complete unit frames of a block, walked by the codec's rules; `whole`
// tells whether the walk used every byte of the block.
std::vector<WalkedFrame> walkBlock(const QByteArray& block, bool* whole = nullptr);
BlockKind classify(const QByteArray& block);

template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& a) {
    return QByteArray(reinterpret_cast<const char*>(a.data()), qsizetype(N));
}

class SimHost : public QObject {
public:
    SimHost();
    ~SimHost() override;

    // Opens `path` as port 1 the way the station does and starts the monitor.
    bool open(const QString& path);
    void send(const QByteArray& bytes);

    const std::vector<QByteArray>& blocks() const { return m_blocks; }
    // Waits, handling events, until `done` holds or `timeoutMs` passed.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // Waits for a block after the first `from` that satisfies `match`; gives
    // its index, or -1.
    int waitForBlock(std::size_t from, const std::function<bool(const QByteArray&)>& match,
                     int timeoutMs);
    // Waits for unit `unit`'s status `status` in a block after the first `from`.
    int waitForStatus(std::size_t from, int unit, int status, int timeoutMs);
    // Waits until no block has come for `quietMs`; false if the line was
    // still busy after `timeoutMs`.
    bool waitForQuiet(int quietMs, int timeoutMs);

    // The blocks in hex, one a line, for failure messages.
    std::string dump() const;

    // Every unit frame of unit `unit` in the blocks from `from` on, in order.
    std::vector<WalkedFrame> framesOf(int unit, std::size_t from = 0) const;

private:
    SerialChannel m_port;
    std::vector<QByteArray> m_blocks;
};

/*
 * Collects the blocks a serial channel delivers and lets a test wait for, search and split them.
 * Blocks are appended to m_blocks by a signal handler, and the waiting functions run the event
 * loop so that queued deliveries get through. An index into m_blocks serves as a position in time:
 * a test can note the count before it sends and pass it as `from`, so that older blocks do not
 * match. Searches for a status or a unit go through walkBlock, which copies the complete frames
 * out of a block.
 */
#include "SimHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

// A block of another kind gives no frames and leaves `used` at 0, so `whole` is false for it; an
// empty block counts as whole, since 0 equals 0.
std::vector<WalkedFrame> walkBlock(const QByteArray& block, bool* whole) {
    std::vector<WalkedFrame> frames;
    std::size_t used = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(block.constData());
    if (classify(block) == BlockKind::UnitFrames) {
        walkUnitFrames(
            data, std::size_t(block.size()), [&](const std::uint8_t* frame, std::size_t left) {
                const FrameSize size = unitFrameLength(frame, left);
                // Bytes that form no complete frame are not added to `used`, and that is how
                // `whole` comes out false.
                if (size.kind != FrameSize::Complete)
                    return 0;
                // Bytes 2 and 3 follow the F0 E0 header: F0 E0 02 04 starts a frame of unit 2,
                // type 4. The bytes are copied, so the frame may outlive the block.
                frames.push_back({frame[2], frame[3],
                                  QByteArray(reinterpret_cast<const char*>(frame), size.length)});
                used += std::size_t(size.length);
                return size.length;
            });
    }
    if (whole)
        *whole = used == std::size_t(block.size());
    return frames;
}

BlockKind classify(const QByteArray& block) {
    return classifyBlock(reinterpret_cast<const std::uint8_t*>(block.constData()),
                         std::size_t(block.size()));
}

SimHost::SimHost() {
    // With `this` as context, a signal from another thread is queued to this object's thread, so
    // m_blocks is touched there only and needs no lock.
    connect(&m_port, &SerialChannel::blockReceived, this,
            [this](const QByteArray& block, int) { m_blocks.push_back(block); });
}

SimHost::~SimHost() {
    // m_blocks is declared after m_port and destroyed before it, so the port is closed while the
    // list still exists.
    m_port.close();
}

bool SimHost::open(const QString& path) {
    // The open call names only port number 1, so the path has to be in the environment before it.
    qputenv("ZELV_COM1", path.toLocal8Bit());
    return m_port.open(this, 1, 4800, 'N', 8, 1, EV_RXCHAR | EV_TXEMPTY, 512) &&
           m_port.startMonitor() && waitUntil([this] { return m_port.isMonitorRunning(); }, 5000);
}

void SimHost::send(const QByteArray& bytes) {
    m_port.send(bytes.constData(), int(bytes.size()));
}

bool SimHost::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    // Sleeps in the event loop between checks rather than spinning, so that a
    // loaded machine keeps its time for the channel's monitor thread.
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    // WaitForMoreEvents blocks until something happens; without this tick a silent line would keep
    // the deadline from being looked at.
    tick.start(10);
    // The condition is tested before the deadline, so even a timeout of 0 checks it once.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int SimHost::waitForBlock(std::size_t from, const std::function<bool(const QByteArray&)>& match,
                          int timeoutMs) {
    int found = -1;
    waitUntil(
        [&] {
            // Each check starts again at `from`, so the lowest matching index wins.
            for (std::size_t i = from; i < m_blocks.size(); ++i) {
                if (match(m_blocks[i])) {
                    found = int(i);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

int SimHost::waitForStatus(std::size_t from, int unit, int status, int timeoutMs) {
    return waitForBlock(
        from,
        [unit, status](const QByteArray& block) {
            for (const WalkedFrame& frame : walkBlock(block))
                if (frame.unit == unit && frame.type == Wire::kTypeStatus &&
                    frame.status() == status)
                    return true;
            return false;
        },
        timeoutMs);
}

bool SimHost::waitForQuiet(int quietMs, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const std::size_t seen = m_blocks.size();
        // Each new block starts the quiet time afresh, and the deadline is read only after one has
        // come. With 200 and 1000 ms, a block at 990 ms still allows a true result at about 1190
        // ms.
        if (!waitUntil([&] { return m_blocks.size() > seen; }, quietMs))
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

std::vector<WalkedFrame> SimHost::framesOf(int unit, std::size_t from) const {
    std::vector<WalkedFrame> frames;
    for (std::size_t i = from; i < m_blocks.size(); ++i)
        for (WalkedFrame& frame : walkBlock(m_blocks[i]))
            if (frame.unit == unit)
                frames.push_back(std::move(frame));
    return frames;
}

std::string SimHost::dump() const {
    std::string text;
    for (const QByteArray& block : m_blocks)
        text += block.toHex(' ').toUpper().toStdString() + "\n";
    return text;
}

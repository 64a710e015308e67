#include "core/results/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace {
// More links than this in a row is a loop.
constexpr int kMaxLinks = 40;
// Standard output's descriptor, the same on every platform the program runs on.
constexpr int kStandardOutput = 1;
} // namespace

OutputFile::OutputFile(const QString& path) : m_path(path) {}

// An uncommitted QSaveFile removes its temporary when it goes.
OutputFile::~OutputFile() = default;

bool OutputFile::fail(const QString& reason) {
    if (!m_failed) {
        m_failed = true;
        m_error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    }
    m_device.reset();
    return false;
}

bool OutputFile::open() {
    if (m_path == QLatin1String("-")) {
        std::fflush(stdout); // what the program printed before comes first
        auto file = std::make_unique<QFile>();
        if (!file->open(kStandardOutput, QIODevice::WriteOnly | QIODevice::Unbuffered,
                        QFileDevice::DontCloseHandle))
            return fail(file->errorString());
        m_inPlace = true;
        m_device = std::move(file);
        return true;
    }
    // Resolved here rather than left to QSaveFile, so that what the link
    // names is known: a device behind a link is written in place too.
    QFileInfo target(m_path);
    for (int links = 0; target.isSymbolicLink(); ++links) {
        if (links == kMaxLinks)
            return fail(QStringLiteral("Too many levels of symbolic links"));
        target.setFile(target.symLinkTarget());
    }
    if (target.isDir())
        return fail(QStringLiteral("Is a directory"));
    if (target.exists() && !target.isFile()) {
        auto file = std::make_unique<QFile>(target.filePath());
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(file->errorString());
        m_inPlace = true;
        m_device = std::move(file);
        return true;
    }
    // Unbuffered: a buffered QSaveFile finds a full disk only while closing,
    // and then commits the shortened temporary as if nothing had happened.
    auto file = std::make_unique<QSaveFile>(target.filePath());
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file->errorString());
    m_device = std::move(file);
    return true;
}

bool OutputFile::write(const QByteArray& bytes) {
    if (m_failed)
        return false;
    if (!m_device)
        return fail(QStringLiteral("The file is not open"));
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = m_device->write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return fail(m_device->errorString());
        done += qsizetype(written);
    }
    return true;
}

bool OutputFile::commit() {
    if (m_failed)
        return false;
    if (!m_device)
        return fail(QStringLiteral("The file is not open"));
    if (auto* save = qobject_cast<QSaveFile*>(m_device.get())) {
        if (!save->commit())
            return fail(save->errorString());
    } else {
        m_device->close();
        if (m_device->error() != QFileDevice::NoError)
            return fail(m_device->errorString());
    }
    m_device.reset();
    return true;
}

bool OutputFile::writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    OutputFile file(path);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

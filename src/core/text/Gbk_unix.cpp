#include "core/text/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

// Opening a converter costs more than converting a tube number: each thread
// keeps one of each.
QByteArray toGbk(const QString& text, bool* ok) {
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder)
        encoder.emplace("GBK");
    Q_ASSERT(encoder->isValid());
    encoder->resetState();
    QByteArray bytes = encoder->encode(text);
    if (ok)
        *ok = !encoder->hasError();
    return bytes;
}

QString fromGbk(const QByteArray& bytes) {
    thread_local std::optional<QStringDecoder> decoder;
    if (!decoder)
        decoder.emplace("GBK");
    Q_ASSERT(decoder->isValid());
    decoder->resetState();
    return decoder->decode(bytes);
}

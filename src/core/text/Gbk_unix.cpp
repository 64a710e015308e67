#include "core/text/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

// Opening a converter costs more than converting a tube number: each thread
// keeps one of each.
QByteArray toGbk(const QString& text, bool* ok) {
    // A converter's error, once set, outlives resetState(): a text to check
    // gets a converter of its own.
    if (ok) {
        QStringEncoder checking("GBK");
        QByteArray bytes = checking.encode(text);
        *ok = !checking.hasError();
        return bytes;
    }
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder)
        encoder.emplace("GBK");
    Q_ASSERT(encoder->isValid());
    encoder->resetState();
    return encoder->encode(text);
}

QString fromGbk(const QByteArray& bytes) {
    thread_local std::optional<QStringDecoder> decoder;
    if (!decoder)
        decoder.emplace("GBK");
    Q_ASSERT(decoder->isValid());
    decoder->resetState();
    return decoder->decode(bytes);
}

// One run as the results store keeps it: who ran it where, its parameters,
// every flow time it got, its figures and how it ended. Runs that end without
// a result are records too, with the times they got and why they ended.
//
// The record's fields are the columns of the store and of every export, in
// one order (RunRecord::fieldNames()); the chain hash covers them all.
#pragma once

#include "core/checks/CheckLimits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

struct RunRecord {
    static constexpr int kMaxTimes = 5; // columns w1..w5 and t1..t5

    QString runId;            // a UUID, unique across every station
    QString recordedAt;       // UTC, ISO 8601 with milliseconds ("...Z")
    QString host;             // the station's host name
    QString port;             // the port the reports name ("COM1")
    int unit = 0;             // 1..6
    int method = 0;           // the measuring method, 1..4
    QString mode;             // "sample" or "blank"
    QString tube;             // as the report prints it ("008")
    QString sample;           // as the report prints it ("00000012"); empty for a blank run
    std::optional<float> blankTime;
    std::optional<float> weight;
    std::vector<float> warmups; // warm-up flow times, s (at most kMaxTimes)
    std::vector<float> times;   // timed flow times, s (at most kMaxTimes)
    std::optional<float> average;
    std::optional<float> relativeViscosity;
    std::optional<float> result;         // intrinsic viscosity dl/g, or viscosity number mL/g (PVC)
    std::optional<float> kValue;         // PVC only
    std::optional<float> polymerisation; // PVC only
    QString endReason;        // see the kEnd… names
    QString reportFile;       // the file the report block went to; empty without one
    QString reportMinute;     // the time printed in the block ("2024-05-08 09:30")
    QString programVersion;
    QString operatorName;     // the login name of whoever ran the program
    bool imported = false;    // read from an old report file
    QString corrects;         // the run id this row corrects, or empty
    QString correctionReason;
    std::vector<RunCheck> checks; // the validity checks of a run with a result
    QString previousHash;     // set by the store
    QString hash;             // set by the store
    // The form of the text `hash` covers (see canonicalBytes()); not a field
    // of the exports. Rows recorded before the second form keep the first.
    int hashVersion = kHashVersion;
    // The station's signature (see signedBytes()); neither is a field of the
    // exports, and the row's hash does not cover them: the signature proves
    // itself. Empty in runs recorded before stations signed, and in runs
    // read from old report files.
    QString stationKey;       // the station's public key, Base64
    QString stationSignature; // Ed25519 by that key over signedBytes(), Base64

    static constexpr int kHashVersion = 2;

    // Why a run ended.
    static inline const QString kEndResult = QStringLiteral("result");
    static inline const QString kEndStopped = QStringLiteral("stopped");
    static inline const QString kEndFault = QStringLiteral("fault");     // stopped in a fault status
    static inline const QString kEndRejected = QStringLiteral("rejected"); // impossible result frame
    static inline const QString kEndLineLost = QStringLiteral("line-lost");

    // The columns, in export order; value() and setValue() address them by
    // these names.
    static const QStringList& fieldNames();
    // A column's value: QString, int, bool as int, float, or an invalid
    // QVariant for an empty number or a missing flow time.
    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);

    // A field's value as the store keeps it: text (never null), a whole
    // number, a double (a float widened exactly), or an invalid QVariant for
    // an empty number or a missing flow time.
    QVariant storedValue(const QString& field) const;

    // The first form of the hashed text: every field but the two hashes,
    // numbers at single precision, joined by unit separators; the checks join
    // only when there are any. Kept only so that rows recorded in it verify.
    QString canonicalText() const;
    // The second form: every field but the two hashes, in field order, each
    // as `name=LENGTH:BYTES\n` (UTF-8; LENGTH its bytes in decimal), or as
    // `name=-\n` for an empty number. Numbers are the shortest text that
    // reads back as the stored double, so neither a value moved between
    // fields nor a changed digit below single precision goes unseen.
    // `stored` gives each field's value as the store keeps it.
    static QByteArray canonicalBytes(const std::function<QVariant(const QString&)>& stored);
    // SHA-256 (hex) of the previous row's hash and this row's text in the
    // form hashVersion names.
    QString chainHash(const QString& previous) const;
    // The same of a text in the second form.
    static QString chainHash(const QString& previous, const QByteArray& canonical);

    // What the station signs: a line naming what it is, the second form of
    // the hashed text (every field of the run as the store keeps it, so
    // nothing of it can change without the signature failing), and the
    // station's public key. `stored` as for canonicalBytes().
    static QByteArray signedBytes(const std::function<QVariant(const QString&)>& stored,
                                  const QString& stationKey);
    QByteArray signedBytes() const;

    // One JSON object (one line, no line break) with every field, and back;
    // a signed run's station key and signature follow the fields (the
    // outbox keeps them; an export leaves them out).
    QByteArray toJson() const;
    static std::optional<RunRecord> fromJson(const QByteArray& json);

    bool operator==(const RunRecord&) const = default;
};

// The hash before the first row.
inline const QString kGenesisHash = QString(64, QLatin1Char('0'));

// A float as its shortest text that reads back to the same value ("137.5").
QString floatText(float value);

// A new run id.
QString newRunId();
// The current time as RunRecord::recordedAt wants it.
QString utcNowText();
// The login name of the user running the program.
QString operatorLoginName();

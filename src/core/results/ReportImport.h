// Reading old report files (the daily files and 空白.txt, code page 936) back
// into run records, so a lab's history before the results store joins it.
//
// Every block becomes one run marked as imported. Its run id is derived from
// the block's bytes (and which repetition of identical bytes in the file it
// is), so importing a file again, or a daily file that has grown since, adds
// only the blocks not yet in the store.
//
// A block is taken only as the report writer prints it: every line there,
// every figure with its decimals and unit, no control character, and the
// values the parameter dialog and the instrument can give (the dialog's own
// checks and ranges, unit 1..6, flow times above 0 that fit the blank time
// field). Anything else, a block cut off part way included, is skipped and
// named by its line; the blocks around it are still read.
//
// The file is read line by line: neither it nor a line of it is held whole,
// so its size does not matter.
#pragma once

#include "core/results/RunRecord.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class QIODevice;

// One block of a report file: its run, or why it cannot be one.
struct ImportedBlock {
    int line = 0;                 // the block's first line in the file, from 1
    std::optional<RunRecord> run; // set when the block reads
    QString problem;              // otherwise what is wrong, naming the line
};

class ReportImport {
public:
    // Reads `device` (open for reading), the contents of the report file at
    // `path`; the path is recorded as each run's report file.
    ReportImport(QIODevice& device, const QString& path);

    // The next block, in the file's order; none at the end of the file.
    std::optional<ImportedBlock> next();

    // After the end: whether the file holds a block at all. A file without
    // one is no report file (another encoding, a binary file); notReportText()
    // then says what it looks like.
    bool isReport() const { return m_blocks > 0; }
    QString notReportText() const;
    // The device's error when it could not be read to its end, or empty.
    QString readError() const { return m_readError; }

private:
    struct Line {
        QString text;
        bool tooLong = false;
    };
    bool readLine(Line& line);
    ImportedBlock finish();
    // The report's local minute as RunRecord::recordedAt has it, in UTC.
    QString utcText(const QString& minute);

    QIODevice& m_device;
    QString m_file;
    int m_lineNumber = 0;
    int m_blocks = 0;
    bool m_utf8Label = false; // the time label's UTF-8 bytes were seen
    bool m_controls = false;  // a line outside every block held control characters
    QString m_readError;

    // The block being gathered, from its time line on.
    int m_blockLine = 0;
    std::vector<QString> m_lines;
    int m_tooLongLine = 0;  // the block's first line too long for a report's
    int m_overfullLine = 0; // its first line past the lines a report's block can have

    // How often each good block's content has been seen in this file, by a
    // digest of the content: identical blocks are runs of their own.
    using Digest = std::array<std::uint64_t, 2>;
    struct DigestHash {
        std::size_t operator()(const Digest& d) const { return std::size_t(d[0]); }
    };
    std::unordered_map<Digest, int, DigestHash> m_seen;

    // The offset from UTC of the last local hour a block named.
    QDate m_hourDate;
    int m_hour = -1;
    int m_hourOffset = 0;
    bool m_hourUniform = false;
};

// Every block of `bytes`, the contents of the report file at `path`, read at
// once: for a report small enough to hold.
struct ImportedReport {
    std::vector<RunRecord> runs;
    // Blocks that could not be read, each as "line N: what is wrong".
    QStringList skipped;
    bool isReport = false;
};
ImportedReport importReport(const QByteArray& bytes, const QString& path);

// zelv-results chart and report as processes, without a display, against an
// SQLite store filled with ResultsStore::append.
#include "ReportFixture.h"
#include "core/results/ResultsStore.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// How the tool ended and what it wrote to standard error, which the tests print when the exit code
// is not the one expected.
struct Outcome {
    int exitCode = -1;
    QByteArray err;
};

// Fills a new store for each test and runs the real program on it. The store, the settings and the
// output files all lie in one temporary folder, which goes with the fixture.
class ZelvResultsDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_url = m_dir.filePath(QStringLiteral("zelv-results.sqlite"));
        QString error;
        ASSERT_TRUE(m_store.open(*StoreLocation::parse(m_url, &error), &error))
            << error.toStdString();
        std::vector<RunRecord> runs;
        // A blank and a sample run on each day from 1 to 6 June, with results from 0.640 to 0.645.
        // The date options in the tests select from these days.
        for (int i = 0; i < 6; ++i) {
            const QString at =
                QStringLiteral("2026-06-%1T10:00:00").arg(i + 1, 2, 10, QLatin1Char('0'));
            runs.push_back(blankRun(at, QStringLiteral("008"), 95.0f + 0.01f * float(i)));
            runs.push_back(sampleRun(at, QStringLiteral("00008123"), 0.64f + 0.001f * float(i)));
        }
        // Added is required of each run, so that the counts tested later start from a complete
        // store.
        for (RunRecord& run : runs)
            ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added)
                << error.toStdString();
    }
    // Runs the tool with no display and no platform chosen.
    Outcome results(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // ZELV_RESULTS_DB goes too, so a store set in the tester's environment plays no part
        // beside --db.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZELV_RESULTS_DB"})
            env.remove(QString::fromLatin1(name));
        // Keeps the tool away from the tester's own settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        // The tests give relative output names such as blank.png; they land here, where fileBytes
        // looks for them.
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(ZELV_RESULTS_PATH), QStringList{"--db", m_url} + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardError()};
    }
    // Empty for a file that is missing or cannot be opened, which the size check in the test then
    // reports.
    QByteArray fileBytes(const QString& name) {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
    QString m_url;
    ResultsStore m_store;
};

TEST_F(ZelvResultsDraw, ChartsEachKindAsPngSvgAndPdf) {
    // Each format is known by its first bytes, so a file with the right name but the wrong content
    // fails. The tube is given as 8 while the store holds 008, and the prefix 0000812 stands for
    // sample 00008123.
    const struct {
        QStringList args;
        const char* file;
        QByteArray start;
    } cases[] = {
        {{"chart", "--kind", "blank", "--tube", "8", "-o", "blank.png"},
         "blank.png",
         QByteArray("\x89PNG\r\n\x1a\n")},
        {{"chart", "--kind", "result", "--prefix", "0000812", "--baseline-from", "2026-06-01",
          "--baseline-to", "2026-06-04", "-o", "result.svg"},
         "result.svg",
         QByteArray("<?xml")},
        {{"chart", "--kind", "spread", "--from", "2026-06-02", "-o", "spread.pdf"},
         "spread.pdf",
         QByteArray("%PDF-")},
    };
    for (const auto& c : cases) {
        const Outcome outcome = results(c.args);
        EXPECT_EQ(outcome.exitCode, 0) << c.file << ": " << outcome.err.toStdString();
        const QByteArray bytes = fileBytes(QString::fromLatin1(c.file));
        EXPECT_GT(bytes.size(), 0) << c.file;
        EXPECT_TRUE(bytes.startsWith(c.start)) << c.file;
    }
}

TEST_F(ZelvResultsDraw, ReportHoldsTheSelectedSamples) {
    const Outcome outcome =
        results({"report", "--sample", "00008123", "--from", "2026-06-05", "-o", "report.pdf"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    const QString text = pdfText(m_dir.filePath(QStringLiteral("report.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("00008123"))) << text.toStdString();
    // From 5 June on, two of the six sample runs are left. The count is exact, so each report must
    // print the sample number just once.
    EXPECT_EQ(text.count(QStringLiteral("00008123")), 2) << "the runs of the 5th and the 6th";
    // The blank runs of the same days have no sample number and must stay out of the report.
    EXPECT_FALSE(text.contains(QStringLiteral("空白测定报告")));
}

TEST_F(ZelvResultsDraw, RefusesBadArgumentsAndUnwritableFiles) {
    // Exit code 2 means the arguments were refused: an unknown kind, a missing or conflicting
    // option, or a file type that does not fit the command. Code 3 means they were accepted but
    // the file could not be written.
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"chart", "--kind", "pie", "-o", "x.png"}, 2},
        {{"chart", "-o", "x.png"}, 2},
        {{"chart", "--kind", "blank", "-o", "x.bmp"}, 2},
        {{"chart", "--kind", "blank"}, 2},
        {{"chart", "--kind", "result", "-o", "x.png"}, 2},
        {{"chart", "--kind", "result", "--sample", "1", "--prefix", "1", "-o", "x.png"}, 2},
        {{"chart", "--kind", "blank", "--format", "csv", "-o", "x.png"}, 2},
        {{"report", "--kind", "blank", "-o", "x.pdf"}, 2},
        {{"report", "-o", "x.png"}, 2},
        {{"export", "--kind", "blank"}, 2},
        {{"chart", "--kind", "blank", "-o", "missing/x.png"}, 3},
        {{"report", "-o", "missing/x.pdf"}, 3},
    };
    for (const auto& c : cases) {
        const Outcome outcome = results(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode)
            << c.args.join(QLatin1Char(' ')).toStdString() << ": " << outcome.err.toStdString();
    }
    // The two failed writes must not have created the folder they lacked.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("missing"))));
}

} // namespace

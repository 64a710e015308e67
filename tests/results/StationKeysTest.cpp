// Each station's key: made once, kept in a file only its user may read, and
// the same key for every program of that user; a file others could read, or
// one that holds no key, is refused rather than used.
#include "core/results/StationKeys.h"

#include <QFile>
#include <cmath>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

RunRecord someRun(const QString& port) {
    RunRecord run;
    run.runId = QStringLiteral("run-1");
    run.host = QStringLiteral("station");
    run.port = port;
    run.unit = 2;
    run.times = {137.52f, 137.61f};
    run.result = 0.6792f;
    return run;
}

TEST(StationKeys, AreMadeOnceKeptForTheUserAloneAndSignWhatTheyWereGiven) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data/zelv"));
    StationKeys first(folder);
    RunRecord run = someRun(QStringLiteral("COM1"));
    QString error;
    ASSERT_TRUE(first.sign(run, &error)) << error.toStdString();
    EXPECT_EQ(stationSignatureProblem(run), QString());

    const QString path = first.pathOf(QStringLiteral("COM1"));
    EXPECT_TRUE(path.endsWith(QLatin1String("/station-COM1.key")));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Another program of the user (a new StationKeys) finds the same key;
    // another port has a key of its own.
    StationKeys again(folder);
    EXPECT_TRUE(again.isOwnKey(QStringLiteral("COM1"), run.stationKey));
    EXPECT_FALSE(again.isOwnKey(QStringLiteral("COM2"), run.stationKey));
    EXPECT_FALSE(QFile::exists(again.pathOf(QStringLiteral("COM2")))); // not made by asking
    RunRecord other = someRun(QStringLiteral("COM2"));
    ASSERT_TRUE(again.sign(other, &error));
    EXPECT_NE(other.stationKey, run.stationKey);
    // A port that is a device path names a file in the folder, not elsewhere.
    EXPECT_EQ(again.pathOf(QStringLiteral("/dev/../ttyS0")),
              folder + QStringLiteral("/station-_dev_.._ttyS0.key"));

    // Every field is signed, the flow times to the last bit.
    const struct {
        const char* what;
        std::function<void(RunRecord&)> change;
    } changes[] = {
        {"result", [](RunRecord& r) { r.result = 0.5555f; }},
        {"a flow time's last bit",
         [](RunRecord& r) { r.times[1] = std::nextafter(r.times[1], 1000.0f); }},
        {"the unit", [](RunRecord& r) { r.unit = 3; }},
        {"the port", [](RunRecord& r) { r.port = QStringLiteral("COM2"); }},
        {"the operator", [](RunRecord& r) { r.operatorName = QStringLiteral("mallory"); }},
        {"the key named", [&other](RunRecord& r) { r.stationKey = other.stationKey; }},
    };
    for (const auto& c : changes) {
        RunRecord changed = run;
        c.change(changed);
        EXPECT_NE(stationSignatureProblem(changed), QString()) << c.what;
    }
}

TEST(StationKeys, AFileOthersMayReadOrThatHoldsNoKeyIsRefused) {
    QTemporaryDir dir;
    StationKeys keys(dir.path());
    QString error;
    ASSERT_TRUE(keys.keyOf(QStringLiteral("COM1"), &error)) << error.toStdString();
    const QString path = keys.pathOf(QStringLiteral("COM1"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    StationKeys exposed(dir.path());
    RunRecord run = someRun(QStringLiteral("COM1"));
    EXPECT_FALSE(exposed.sign(run, &error));
    EXPECT_TRUE(error.contains(QLatin1String("may be read by others"))) << error.toStdString();
    EXPECT_TRUE(run.stationSignature.isEmpty());

    // Damaged: refused, and not replaced by a new key behind the user's back.
    const QByteArray notAKey = "zelv station key 1\nbm90IGEga2V5\n";
    QFile damaged(keys.pathOf(QStringLiteral("COM2")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(notAKey);
    damaged.close();
    ASSERT_TRUE(QFile::setPermissions(damaged.fileName(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(exposed.keyOf(QStringLiteral("COM2"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("holds no station key"))) << error.toStdString();
    EXPECT_EQ(QFile(damaged.fileName()).size(), notAKey.size());
}

} // namespace

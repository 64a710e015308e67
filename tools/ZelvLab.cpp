// zelv-lab: the whole lab in a browser. Serves a read-only view of the
// results store over HTTP: every station's units live, the latest results
// with their checks, the runs waiting for review, the tubes' blank ages and
// the charts of the results window.
#include "CommandLine.h"
#include "core/platform/Console.h"
#include "core/results/ResultsStore.h"
#include "core/settings/StationSettings.h"
#include "core/text/Language.h"
#include "lab/LabServer.h"
#include "lab/LabStore.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <cstdio>

namespace {
// QT_TRANSLATE_NOOP marks the text for the translation files and leaves it a plain literal,
// because it is initialised before an application or a translator exists. main looks it up in the
// same "zelv-lab" context, which has to match for the translation to be found.
const char kUsage[] = QT_TRANSLATE_NOOP(
    "zelv-lab",
    "usage: zelv-lab [--db URL] [--listen ADDR:PORT] [--token-file FILE]\n"
    "                [--tls-cert FILE --tls-key FILE] [--max-streams N]\n"
    "  --db           the results store (default: ZELV_RESULTS_DB, else the station's)\n"
    "  --listen       where to answer (default 127.0.0.1:8080, this computer only);\n"
    "                 0.0.0.0:8080 lets every computer that reaches this one read the\n"
    "                 lab's results: give it a --token-file, and TLS off a closed network\n"
    "  --token-file   the access token's file: a browser opens the view once with\n"
    "                 ?token=TOKEN and keeps it in a cookie\n"
    "  --tls-cert, --tls-key  HTTPS with this PEM certificate (chain) and private key\n"
    "  --max-streams  the most live event streams open at once (default 200)\n"
    "The view is read-only: it answers GET and HEAD, and changes nothing in the store.\n");

// The command line as parse leaves it. The initial values stand for options not given; an empty
// string also means not given, so main falls back to the environment or profile for db, and asks
// for no token or TLS when those names are empty.
struct Options {
    QString db;
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8080;
    QString tokenFile;
    QString tlsCert;
    QString tlsKey;
    int maxStreams = 200;
    int offlineAfter = 30;
};

void say(const QString& text) {
    std::fputs(consoleBytes(text + QLatin1Char('\n')).constData(), stderr);
}

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8080" gives the
// host "[::1]", then "::1" without its brackets, and the port 8080. Text with no colon (position
// -1) or with nothing before it (position 0, as in ":8080") is refused below.
std::pair<QHostAddress, quint16> listenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // Read as a wide number first, so that 70000 reaches the range check and is refused instead of
    // wrapping round in 16 bits. The cast to quint16 comes after that check.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    QHostAddress address;
    // The address is parsed last, once the colon and the port have passed. QHostAddress reads
    // numeric addresses and looks up no names, so "localhost" is given its number here; another
    // host name is refused.
    if (colon <= 0 || !ok || port > 65535 ||
        !(host == QLatin1String("localhost") ? address.setAddress(QStringLiteral("127.0.0.1"))
                                             : address.setAddress(host)))
        throw BadArguments{QCoreApplication::translate(
            "zelv-lab", "--listen needs ADDR:PORT, such as 127.0.0.1:8080")};
    return {address, quint16(port)};
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const auto [name, value] = optionValue(argc, argv, i,
                                               {"--db", "--listen", "--token-file", "--tls-cert",
                                                "--tls-key", "--max-streams", "--offline-after"});
        const QString text = QString::fromLocal8Bit(value.data(), qsizetype(value.size()));
        if (name == "--db") {
            o.db = text;
        } else if (name == "--listen") {
            std::tie(o.address, o.port) = listenAddress(text);
        } else if (name == "--token-file") {
            o.tokenFile = text;
        } else if (name == "--tls-cert") {
            o.tlsCert = text;
        } else if (name == "--tls-key") {
            o.tlsKey = text;
        } else if (name == "--max-streams") {
            o.maxStreams = parseInt(name, value);
            // Both ends are allowed: 1 and 10000 pass, 0 and 10001 are refused.
            if (o.maxStreams < 1 || o.maxStreams > 10000)
                throw BadArguments{
                    QCoreApplication::translate("zelv-lab", "--max-streams needs 1..10000")};
        } else if (name == "--offline-after") {
            // For tests, which cannot wait half a minute.
            o.offlineAfter = parseInt(name, value);
            if (o.offlineAfter < 1 || o.offlineAfter > 3600)
                throw BadArguments{QCoreApplication::translate(
                    "zelv-lab", "--offline-after needs 1..3600 seconds")};
        } else {
            throw BadArguments{QCoreApplication::translate("zelv-lab", "unknown option %1")
                                   .arg(QString::fromUtf8(name.data(), qsizetype(name.size())))};
        }
    }
    // The two tests differ exactly when one of the pair was given without the other; both or
    // neither pass.
    if (o.tlsCert.isEmpty() != o.tlsKey.isEmpty())
        throw BadArguments{
            QCoreApplication::translate("zelv-lab", "--tls-cert and --tls-key go together")};
    return o;
}
} // namespace

int main(int argc, char** argv) {
    argv = useUtf8Console(argc, argv);
    // Charts are drawn by the results window's code, with no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while the application is constructed, so QT_QPA_PLATFORM has to
    // be set before this line. A platform the user chose is left alone.
    QApplication app(argc, argv);
    // Each answer speaks its browser's language; the server's own lines
    // are English, as the other tools' are.
    installLanguage(Language::Chinese);
    // Translated after the application and the language are in place; earlier, translate would
    // return the source text.
    const QString usage = QCoreApplication::translate("zelv-lab", kUsage);
    // Asked before parse, so a request for help is answered with status 0 even beside an option
    // that parse would refuse.
    if (asksForHelp(argc, argv)) {
        std::fputs(consoleBytes(usage).constData(), stdout);
        return 0;
    }
    Options o;
    try {
        o = parse(argc, argv);
    } catch (const BadArguments& bad) {
        say(QStringLiteral("zelv-lab: %1\n%2").arg(QString::fromStdString(bad.message), usage));
        return 2;
    }
    StationSettings settings;
    if (o.db.isEmpty())
        o.db = storeUrlFromEnvironment(
            settings.profileValue(QStringLiteral("Results/Database")).toString());

    LabServer::Options options;
    options.maxStreams = o.maxStreams;
    options.offlineAfterSeconds = o.offlineAfter;
    {
        QSettings profile(kProfileCompany, kProfileApplication);
        options.limits.load(profile);
    }
    if (!o.tokenFile.isEmpty()) {
        QFile file(o.tokenFile);
        if (!file.open(QIODevice::ReadOnly)) {
            say(QCoreApplication::translate("zelv-lab", "zelv-lab: cannot read %1: %2")
                    .arg(o.tokenFile, file.errorString()));
            return 2;
        }
        // Trimming drops the line end an editor leaves in the file, which would otherwise count as
        // part of the token. The length is tested after it: 15 characters and a newline are 15,
        // and refused. Spaces, commas and semicolons are refused because they separate or end
        // values in a cookie header.
        options.token = file.readAll().trimmed();
        if (options.token.size() < 16 || options.token.contains(';') ||
            options.token.contains(' ') || options.token.contains(',')) {
            say(QCoreApplication::translate(
                    "zelv-lab",
                    "zelv-lab: the token in %1 needs at least 16 characters, without spaces, "
                    "commas or semicolons")
                    .arg(o.tokenFile));
            return 2;
        }
    }
    // Declared before the server that works on it, so the server is destroyed first.
    LabStore store(o.db);
    LabServer server(store, options);
    QString error;
    // TLS is set up before the port is opened, so a certificate or key that cannot be used ends
    // the program with 2 before it listens.
    if (!o.tlsCert.isEmpty() && !server.useTls(o.tlsCert, o.tlsKey, &error)) {
        say(QStringLiteral("zelv-lab: %1").arg(error));
        return 2;
    }
    if (!server.listenOn(o.address, o.port, &error)) {
        say(QCoreApplication::translate("zelv-lab", "zelv-lab: cannot listen on %1:%2: %3")
                .arg(o.address.toString())
                .arg(o.port)
                .arg(error));
        return 3;
    }
    // A warning, not a refusal: the server goes on serving after it.
    if (!o.address.isLoopback() && options.token.isEmpty())
        say(QCoreApplication::translate(
            "zelv-lab",
            "zelv-lab: listening beyond this computer without --token-file: whoever reaches "
            "it reads the lab's results"));
    say(QCoreApplication::translate("zelv-lab", "zelv-lab: serving %1 on %2://%3:%4/")
            .arg(o.db, o.tlsCert.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"),
                 o.address.protocol() == QAbstractSocket::IPv6Protocol
                     ? QStringLiteral("[%1]").arg(o.address.toString())
                     : o.address.toString())
            .arg(server.port()));
    return app.exec();
}

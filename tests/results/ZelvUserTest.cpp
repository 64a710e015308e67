// zelv-results' accounts as processes: the first admin made without signing
// in, everything after it only by a signed-in admin, refusals with exit
// status 4 that do not tell whether a name exists, the lock after five wrong
// passwords, and passwords handed over on descriptors (a pipe on standard
// input, which may carry two passwords, and a pipe of its own).
#include "TestStores.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// What one finished process left behind. The members stand in the order in which the
// brace-initialised returns below fill them, so reordering them would swap the two streams
// unnoticed.
struct Outcome {
    // Starts at -1, so an Outcome that was never filled does not pass for a success.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// GoogleTest makes a new fixture for each test, so each starts in an empty directory with no
// accounts. The processes a test starts share nothing but the store file and the configuration
// folder in it.
class ZelvUser : public ::testing::Test {
protected:
    // Only the path is set here; no store is made, so a test's first command meets a database
    // without accounts.
    void SetUp() override { m_store = m_dir.filePath(QStringLiteral("zelv-results.sqlite")); }

    // zelv-results on the test's store, with `input` on its standard input.
    Outcome run(const QStringList& args, const QByteArray& input = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The caller's environment is inherited, so a database set there is taken out, and the
        // configuration folder moves into the temporary directory: settings of whoever runs the
        // tests must not change a result.
        env.remove(QStringLiteral("ZELV_RESULTS_DB"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        // No controlling terminal: a password not on a descriptor cannot be
        // asked for at the terminal of whoever runs the tests.
        process.setChildProcessModifier([] { ::setsid(); });
        // --db comes first, so args can begin with options such as --user and go on with the
        // command.
        process.start(QStringLiteral(ZELV_RESULTS_PATH),
                      QStringList{QStringLiteral("--db"), m_store} + args);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function returns an Outcome.
        EXPECT_TRUE(process.waitForStarted(30000));
        process.write(input);
        // Ends the child's standard input once the buffered bytes are written; a child that reads
        // to the end would otherwise wait until the timeout.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }
    // As `user` signed in with the password on standard input, then `more`.
    Outcome as(const char* user, const QByteArray& password, const QStringList& args,
               const QByteArray& more = {}) {
        // With add() or passwd() both passwords come from descriptor 0, so their order counts:
        // as("root", "root-pw", add("op", "operator"), "op-pw\n") sends "root-pw\nop-pw\n", the
        // sign-in's line first.
        return run(QStringList{QStringLiteral("--user"), QString::fromUtf8(user),
                               QStringLiteral("--password-fd"), QStringLiteral("0")} +
                       args,
                   password + "\n" + more);
    }
    // The roles are one comma-separated argument. Each account gets the same full name, so where a
    // name is printed only the user name beside it tells two accounts apart.
    static QStringList add(const char* name, const char* roles) {
        return {QStringLiteral("user"),     QStringLiteral("add"),
                QString::fromUtf8(name),    QStringLiteral("--role"),
                QString::fromLatin1(roles), QStringLiteral("--full-name"),
                QStringLiteral("张 三"),    QStringLiteral("--new-password-fd"),
                QStringLiteral("0")};
    }
    // Only the new password is asked for here; the sign-in's comes from as(), on the line before
    // it.
    static QStringList passwd(const char* name) {
        return user("passwd", name) +
               QStringList{QStringLiteral("--new-password-fd"), QStringLiteral("0")};
    }
    // Without a name the argument is left out altogether, as `user list` takes none; an empty
    // string would still be an argument.
    static QStringList user(const char* command, const char* name = nullptr) {
        QStringList args{QStringLiteral("user"), QString::fromLatin1(command)};
        if (name)
            args << QString::fromUtf8(name);
        return args;
    }

    // Removed with the fixture, and with it the store, the configuration and the report a test
    // writes.
    QTemporaryDir m_dir;
    // Handed to the processes as --db, and also used directly by tests that read the file's bytes,
    // append runs or change rows with raw SQL.
    QString m_store;
};

// A macro, so that a failure is reported at the test's own line; the process's error output is
// added to the message.
#define EXPECT_STATUS(outcome, status)                                                             \
    EXPECT_EQ((outcome).exitCode, status) << (outcome).err.toStdString()

// The order of the calls matters: the refused attempts leave the store without accounts, so the
// later root is still the first one and needs no sign-in.
TEST_F(ZelvUser, TheFirstAdminNeedsNoSignInAndAfterItOnlyAnAdminAddsAccounts) {
    // The first account must be an admin.
    const Outcome notAdmin = run(add("op", "operator"), "op-pw\n");
    // The statuses these tests tell apart: 0 for done, 1 when verify finds something wrong, 2 for
    // input that cannot be used, 4 for a refused sign-in or a lacking right.
    EXPECT_STATUS(notAdmin, 4);
    EXPECT_TRUE(notAdmin.err.contains("admin"));
    // The input is a line with nothing on it, so the password is empty; that is unusable input,
    // status 2, and not a refusal of the person.
    const Outcome empty = run(add("root", "admin"), "\n");
    EXPECT_STATUS(empty, 2);
    EXPECT_TRUE(empty.err.contains("empty"));

    // Given as "admin,operator" but listed below as "operator,admin": the list has its own order
    // of roles. The password is not ASCII, and the same bytes must sign in again afterwards.
    EXPECT_STATUS(run(add("root", "admin,operator"), "root-密码\n"), 0);
    // The same command as the first one, refused for another reason now: with an account in the
    // store, adding another takes a sign-in.
    const Outcome anonymous = run(add("op", "operator"), "op-pw\n");
    EXPECT_STATUS(anonymous, 4);
    EXPECT_TRUE(anonymous.err.contains("sign in")) << anonymous.err.toStdString();
    // Two passwords on one descriptor: the sign-in's first, then the new one.
    EXPECT_STATUS(as("root", "root-密码", add("op", "operator"), "op-pw\n"), 0);
    EXPECT_STATUS(as("root", "root-密码", add("rev", "reviewer"), "rev-pw\n"), 0);

    // The sign-in itself is right here, so the refusal comes from the missing admin role.
    const Outcome byOperator = as("op", "op-pw", add("op2", "operator"), "pw\n");
    EXPECT_STATUS(byOperator, 4);
    EXPECT_TRUE(byOperator.err.contains("admin")) << byOperator.err.toStdString();
    EXPECT_STATUS(as("op", "op-pw", user("list")), 4);

    const Outcome list = as("root", "root-密码", user("list"));
    EXPECT_STATUS(list, 0);
    // Compared whole, so it also shows that the refused op2 left no row. The accounts come sorted
    // by name, not in the order root, op, rev in which they were added.
    EXPECT_EQ(list.out, QByteArray("op\toperator\tenabled\t张 三\n"
                                   "rev\treviewer\tenabled\t张 三\n"
                                   "root\toperator,admin\tenabled\t张 三\n"));
    // Nothing anywhere holds a password.
    QFile file(m_store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes of the database file are searched, not one column, so a password stored in
    // clear in any table would be found.
    const QByteArray bytes = file.readAll();
    for (const char* password : {"root-密码", "op-pw", "rev-pw"})
        EXPECT_FALSE(bytes.contains(password)) << password;
}

TEST_F(ZelvUser, ARefusalSaysWhyWithoutTellingWhetherTheNameExists) {
    ASSERT_EQ(run(add("root", "admin"), "root-pw\n").exitCode, 0);
    ASSERT_EQ(as("root", "root-pw", add("op", "operator"), "op-pw\n").exitCode, 0);
    // The unknown name gets op's real password and op a wrong one, with the same command, so the
    // two refusals differ only in their cause.
    const Outcome unknown = as("nobody", "op-pw", user("list"));
    const Outcome wrong = as("op", "wrong", user("list"));
    EXPECT_STATUS(unknown, 4);
    EXPECT_STATUS(wrong, 4);
    // The whole error output is compared: any difference in wording would tell that op exists.
    EXPECT_EQ(unknown.err, wrong.err);
    EXPECT_TRUE(wrong.err.contains("wrong user name or password")) << wrong.err.toStdString();

    // Disabled and enabled again, by an admin only.
    EXPECT_STATUS(as("op", "op-pw", user("disable", "root")), 4);
    EXPECT_STATUS(as("root", "root-pw", user("disable", "op")), 0);
    // verify needs no role and, as other tests show, not even a sign-in, so a status of 4 here can
    // only come from signing in.
    const Outcome disabled = as("op", "op-pw", {QStringLiteral("verify")});
    EXPECT_STATUS(disabled, 4);
    EXPECT_TRUE(disabled.err.contains("disabled")) << disabled.err.toStdString();
    EXPECT_TRUE(as("root", "root-pw", user("list")).out.contains("op\toperator\tdisabled\t"));
    EXPECT_STATUS(as("root", "root-pw", user("enable", "op")), 0);
    EXPECT_STATUS(as("op", "op-pw", {QStringLiteral("verify")}), 0);

    // Five wrong passwords lock the account; then even the right one is refused.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(as("op", "wrong", {QStringLiteral("verify")}).exitCode, 4);
    // A locked account and a wrong password both end with status 4, so only the message shows that
    // the lock was reached.
    const Outcome locked = as("op", "op-pw", {QStringLiteral("verify")});
    EXPECT_STATUS(locked, 4);
    EXPECT_TRUE(locked.err.contains("locked")) << locked.err.toStdString();
    // The text stops before the time the lock ends, which differs from run to run.
    EXPECT_TRUE(as("root", "root-pw", user("list")).out.contains("op\toperator\tlocked until "));
    // An admin's new password ends the lock.
    EXPECT_STATUS(as("root", "root-pw", passwd("op"), "op-new\n"), 0);
    // No `user enable` was needed in between: setting the password was enough.
    EXPECT_STATUS(as("op", "op-new", {QStringLiteral("verify")}), 0);
}

// The first attempt is op on root's account, and the last line shows that root's password still
// works, so the refusal changed nothing.
TEST_F(ZelvUser, EveryoneChangesTheirOwnPasswordAndOnlyAnAdminAnothers) {
    ASSERT_EQ(run(add("root", "admin"), "root-pw\n").exitCode, 0);
    ASSERT_EQ(as("root", "root-pw", add("op", "operator"), "op-pw\n").exitCode, 0);
    EXPECT_STATUS(as("op", "op-pw", passwd("root"), "mine\n"), 4);
    // The new password holds a space and characters outside ASCII; the whole line up to its end is
    // the password.
    EXPECT_STATUS(as("op", "op-pw", passwd("op"), "口令 new\n"), 0);
    EXPECT_STATUS(as("op", "op-pw", {QStringLiteral("verify")}), 4);
    EXPECT_STATUS(as("op", "口令 new", {QStringLiteral("verify")}), 0);
    EXPECT_STATUS(as("root", "root-pw", {QStringLiteral("verify")}), 0);
}

TEST_F(ZelvUser, APasswordComesOnADescriptorOfItsOwnAndNeverFromAnArgument) {
    // The line ends in "\r\n" here, yet "root-pw" alone signs in below, so the carriage return is
    // not part of the password.
    ASSERT_EQ(run(add("root", "admin"), "root-pw\r\n").exitCode, 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The seven bytes of "root-pw" fit into the pipe's buffer, so the write does not wait for a
    // reader. The write end is closed before the child starts: a copy left open would keep the
    // child from seeing the end of the input, which is what ends this password.
    ASSERT_EQ(::write(pipeEnds[1], "root-pw", 7), 7); // no newline at the end
    ::close(pipeEnds[1]);
    // pipe() sets no close-on-exec flag, so the child has the read end under the same number,
    // which is passed as text.
    const Outcome own =
        run({QStringLiteral("--user"), QStringLiteral("root"), QStringLiteral("--password-fd"),
             QString::number(pipeEnds[0]), QStringLiteral("user"), QStringLiteral("list")});
    ::close(pipeEnds[0]);
    EXPECT_STATUS(own, 0);
    EXPECT_TRUE(own.out.startsWith("root\tadmin\t"));

    // This test opened nothing under 57; the message has to name the descriptor that could not be
    // read.
    const Outcome closed =
        run({QStringLiteral("--user"), QStringLiteral("root"), QStringLiteral("--password-fd"),
             QStringLiteral("57"), QStringLiteral("user"), QStringLiteral("list")});
    EXPECT_STATUS(closed, 2);
    EXPECT_TRUE(closed.err.contains("57")) << closed.err.toStdString();
    // The first names a descriptor but no user, the second puts the password into an argument, the
    // third asks for the role wizard. Standard input carries a password each time, so an empty
    // input is not the cause.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--password-fd"), QStringLiteral("0"),
                      QStringLiteral("verify")},
          QStringList{QStringLiteral("--password"), QStringLiteral("root-pw"),
                      QStringLiteral("verify")},
          QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("x"),
                      QStringLiteral("--role"), QStringLiteral("wizard"),
                      QStringLiteral("--full-name"), QStringLiteral("X")}})
        EXPECT_STATUS(run(args, "root-pw\n"), 2) << args.join(QLatin1Char(' ')).toStdString();
    // Without a descriptor the password is asked at the terminal; there is none here.
    const Outcome noTerminal =
        run({QStringLiteral("--user"), QStringLiteral("root"), QStringLiteral("verify")});
    // run() starts the child in a session of its own, so it ends with a status here instead of
    // waiting at a prompt.
    EXPECT_STATUS(noTerminal, 2);
}

// One story on one store: the audit, the correction and the verify steps below count on exactly
// the events made before them, so a command added in the middle changes the expected lists.
TEST_F(ZelvUser, AReviewerSignsOthersRunsAndTheHistoryShowsItAll) {
    ASSERT_EQ(run(add("root", "admin"), "root-pw\n").exitCode, 0);
    ASSERT_EQ(as("root", "root-pw", add("op", "operator"), "op-pw\n").exitCode, 0);
    // rev holds both roles: as an operator rev can have a run and make a correction, and as a
    // reviewer is refused on them only for their being rev's own.
    ASSERT_EQ(as("root", "root-pw", add("rev", "reviewer,operator"), "rev-pw\n").exitCode, 0);
    {
        // The block closes this store before the next process opens the same file.
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_store, &error), &error));
        // Makes the runs op-1 and rev-1, in that order, which is also the order of the exported
        // lines below.
        for (const char* by : {"op", "rev"}) {
            RunRecord run = resultRun(QString::fromLatin1(by), 1);
            run.operatorName = QString::fromLatin1(by);
            ASSERT_EQ(store.append(run, &error), ResultsStore::Append::Added);
        }
    }
    // Gives only the command's arguments; as() adds the sign-in. Without a reason the option is
    // left out rather than passed empty.
    const auto sign = [](const char* meaning, const char* runId, const char* reason = nullptr) {
        QStringList args{QStringLiteral("sign"), QStringLiteral("--meaning"),
                         QString::fromLatin1(meaning), QString::fromLatin1(runId)};
        if (reason)
            args << QStringLiteral("--reason") << QString::fromUtf8(reason);
        return args;
    };
    const Outcome approved = as("rev", "rev-pw", sign("approved", "op-1"));
    EXPECT_STATUS(approved, 0);
    EXPECT_TRUE(approved.out.startsWith("op-1 approved by rev at ")) << approved.out.toStdString();
    const Outcome own = as("rev", "rev-pw", sign("approved", "rev-1"));
    EXPECT_STATUS(own, 4);
    EXPECT_TRUE(own.err.contains("own work")) << own.err.toStdString();
    EXPECT_STATUS(as("op", "op-pw", sign("reviewed", "rev-1")), 4); // no reviewer role
    // A password found nowhere else in the test, so that the audit can be searched for it below.
    EXPECT_STATUS(as("rev", "typed-by-mistake", sign("reviewed", "op-1")), 4);
    EXPECT_STATUS(as("rev", "rev-pw", sign("rejected", "op-1")), 2); // no reason
    EXPECT_STATUS(as("rev", "rev-pw", sign("rejected", "no-such-run", "x")), 2);

    const Outcome json =
        run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_STATUS(json, 0);
    const QList<QByteArray> lines = json.out.split('\n');
    // Keeps the indexes 0 and 1 below valid; an ASSERT, since going on without the lines would
    // read past the list.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(",\"review_state\":\"approved\",\"approved_by\":\"rev\","
                                  "\"approved_at\":\""))
        << lines[0].toStdString();
    // The refused signatures left rev-1 as it was: unreviewed, with no approver and no time.
    EXPECT_TRUE(lines[1].endsWith(
        ",\"review_state\":\"unreviewed\",\"approved_by\":\"\",\"approved_at\":\"\"}"))
        << lines[1].toStdString();
    const Outcome csv = run({QStringLiteral("export")});
    EXPECT_TRUE(csv.out.startsWith("run_id,"));
    EXPECT_TRUE(csv.out.contains(",previous_hash,hash,review_state,approved_by,approved_at\r\n"));

    // The PDF report prints the signature: the signer's full name and its meaning.
    const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
    EXPECT_STATUS(run({QStringLiteral("report"), QStringLiteral("-o"), pdf}), 0);
    QProcess text;
    // pdftotext must be installed where the tests run; "-" sends the text to standard output. If
    // it cannot start, waitForFinished returns false and the test stops here.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("张 三 (rev)"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("批准"))) << printed.toStdString();

    // Every account change, the signature and the refused signatures (own
    // work, no reviewer role, a wrong password, no such run), by whom; the
    // rejection without a reason never reached the store.
    const Outcome audit = run({QStringLiteral("audit")});
    EXPECT_STATUS(audit, 0);
    QStringList actions;
    QStringList who;
    for (const QByteArray& line : audit.out.split('\n').mid(1))
        if (!line.isEmpty()) {
            // Counted from 0, column 3 is the action and column 4 the user. The header was skipped
            // with mid(1), and the empty piece after the last newline by the check above.
            actions << QString::fromUtf8(line.split(',').value(3));
            who << QString::fromUtf8(line.split(',').value(4));
        }
    const QString refused = QStringLiteral("signature-refused");
    EXPECT_EQ(actions,
              (QStringList{QStringLiteral("account-added"), QStringLiteral("account-added"),
                           QStringLiteral("account-added"), QStringLiteral("signature"), refused,
                           refused, refused, refused}));
    // mid(3) leaves out the three added accounts. The other five are rev's signature, rev's own
    // work, op without the role, rev's wrong password and rev's unknown run: a failed sign-in is
    // listed under the name it was tried with.
    EXPECT_EQ(who.mid(3),
              (QStringList{QStringLiteral("rev"), QStringLiteral("rev"), QStringLiteral("op"),
                           QStringLiteral("rev"), QStringLiteral("rev")}));
    const Outcome byRev =
        run({QStringLiteral("audit"), QStringLiteral("--user"), QStringLiteral("rev"),
             QStringLiteral("--format"), QStringLiteral("json")});
    // Of the five events after the accounts, op's refusal drops out; JSON has no header line, so
    // four newlines are four events.
    EXPECT_EQ(byRev.out.count('\n'), 4) << byRev.out.toStdString(); // the signature, 3 refusals
    EXPECT_FALSE(audit.out.contains("typed-by-mistake"));

    // A correction needs an operator's sign-in too; whoever made it may not sign it.
    const auto correct = [this](const QStringList& user, const QByteArray& input) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { ::setsid(); });
        // The sign-in options come last, so an empty list gives the same correction with nobody
        // signed in.
        process.start(QStringLiteral(ZELV_CALC_PATH),
                      QStringList{QStringLiteral("--correct"), QStringLiteral("op-1"),
                                  QStringLiteral("--reason"), QStringLiteral("weight mistyped"),
                                  QStringLiteral("--weight"), QStringLiteral("0.2"),
                                  QStringLiteral("--db"), m_store} +
                          user);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return Outcome{process.exitCode(), process.readAllStandardOutput(),
                       process.readAllStandardError()};
    };
    EXPECT_STATUS(correct({}, {}), 4);
    const Outcome corrected = correct({QStringLiteral("--user"), QStringLiteral("rev"),
                                       QStringLiteral("--password-fd"), QStringLiteral("0")},
                                      "rev-pw\n");
    EXPECT_STATUS(corrected, 0);
    // "zelv-calc: recorded ID, correcting op-1"
    const QByteArray correction = corrected.err.split(' ').value(2).replace(",", "");
    ASSERT_FALSE(correction.isEmpty()) << corrected.err.toStdString();
    EXPECT_STATUS(as("rev", "rev-pw", sign("approved", correction.constData())), 4);

    // The correction is signed by this computer's station key, which no
    // admin has registered yet: verify names the run until one does.
    const Outcome unregistered = run({QStringLiteral("verify")});
    EXPECT_STATUS(unregistered, 1);
    EXPECT_TRUE(unregistered.out.contains("signed by a key no admin registered"))
        << unregistered.out.toStdString();
    const Outcome stations = run({QStringLiteral("station"), QStringLiteral("list")});
    EXPECT_STATUS(stations, 0);
    // "HOST COM1 key FINGERPRINT: 1 runs, FIRST to LAST; NOT REGISTERED"
    const QList<QByteArray> station = stations.out.split(':').value(0).split(' ');
    // Host, port and the word "key" make three pieces and the fingerprint's eight groups the rest:
    // 3 + 8 = 11. mid(3) takes those groups, joined again with spaces into one argument.
    ASSERT_EQ(station.size(), 11) << stations.out.toStdString();
    EXPECT_TRUE(stations.out.trimmed().endsWith("NOT REGISTERED")) << stations.out.toStdString();
    const QString fingerprint = QString::fromLatin1(station.mid(3).join(' '));
    const QStringList trust{QStringLiteral("station"), QStringLiteral("trust"),
                            QString::fromUtf8(station[0]), QString::fromUtf8(station[1]),
                            fingerprint};
    EXPECT_STATUS(as("rev", "rev-pw", trust), 4); // no admin
    EXPECT_STATUS(as("root", "root-pw", trust), 0);
    EXPECT_TRUE(run({QStringLiteral("station"), QStringLiteral("list")})
                    .out.contains("registered by root at "));

    // A signature changed behind the program's back breaks the chain.
    EXPECT_STATUS(run({QStringLiteral("verify")}), 0);
    // The trigger has to go first, since it stands against updates of events. Only the meaning
    // changes, from approved to reviewed, while the row's stored hash stays. rawOn gives an empty
    // string when the SQL went through.
    const QString tamper = TestStore::rawOn(
        m_store, QStringLiteral("DROP TRIGGER events_no_update; UPDATE events SET meaning = "
                                "'reviewed' WHERE action = 'signature'"));
    ASSERT_EQ(tamper, QString());
    const Outcome broken = run({QStringLiteral("verify")});
    EXPECT_STATUS(broken, 1);
    EXPECT_TRUE(broken.out.contains("(event ")) << broken.out.toStdString();
}

TEST_F(ZelvUser, TheFirstAdminsKeyIsTheTrustRootThatVerifyChecks) {
    const Outcome made = run(add("root", "admin"), "root-pw\n");
    EXPECT_STATUS(made, 0);
    // Seven groups of four hex digits with a space after each and an eighth without: 32 digits, 39
    // characters. The inner group does not capture, so captured(1) is the whole fingerprint.
    static const QRegularExpression printed(
        QStringLiteral("trust root \\(the first admin's key fingerprint\\): "
                       "((?:[0-9a-f]{4} ){7}[0-9a-f]{4})\n"));
    const QRegularExpressionMatch match = printed.match(QString::fromUtf8(made.out));
    ASSERT_TRUE(match.hasMatch()) << made.out.toStdString();
    const QString root = match.captured(1);
    EXPECT_STATUS(as("root", "root-pw", add("rev", "reviewer"), "rev-pw\n"), 0);
    // Not printed again: only the first admin's key is the root.
    const Outcome second = as("root", "root-pw", add("op", "operator"), "op-pw\n");
    EXPECT_FALSE(second.out.contains("trust root")) << second.out.toStdString();
    // The password is changed once by the admin and once by its owner, so the verify below has to
    // accept both kinds of change.
    EXPECT_STATUS(as("root", "root-pw", passwd("rev"), "rev-2\n"), 0);
    EXPECT_STATUS(as("rev", "rev-2", passwd("rev"), "rev-3\n"), 0);

    // Without --trust the chain is still checked and the status is 0, but the output says that the
    // root was compared with nothing.
    const Outcome unchecked = run({QStringLiteral("verify")});
    EXPECT_STATUS(unchecked, 0);
    EXPECT_TRUE(unchecked.out.contains(("trust root " + root + ": not checked").toUtf8()))
        << unchecked.out.toStdString();
    // Typed any way: upper case, without the spaces.
    const Outcome checked =
        run({QStringLiteral("verify"), QStringLiteral("--trust"), root.toUpper().remove(' ')});
    EXPECT_STATUS(checked, 0);
    EXPECT_TRUE(checked.out.contains(("trust root " + root + ": as given").toUtf8()))
        << checked.out.toStdString();
    // The search minds upper and lower case, so "NOT WHOLE:" does not match it.
    EXPECT_TRUE(checked.out.contains("whole:")) << checked.out.toStdString();

    QString other = root;
    // Changes the first digit to one that surely differs, 0 to 1 and any other to 0. The length
    // stays right, so verify reports a root that does not match, status 1, and not input it cannot
    // read.
    other[0] = other[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    const Outcome replaced = run({QStringLiteral("verify"), QStringLiteral("--trust"), other});
    EXPECT_STATUS(replaced, 1);
    EXPECT_TRUE(replaced.out.contains("NOT WHOLE: the trust root is"))
        << replaced.out.toStdString();
    // Four digits instead of 32 are no fingerprint, so this is unusable input and not a failed
    // check.
    EXPECT_STATUS(
        run({QStringLiteral("verify"), QStringLiteral("--trust"), QStringLiteral("12ab")}), 2);

    // An admin slipped in behind the program's back, with the chain hash the
    // store would give: verify names the row and its event.
    ChainEvent forged = newChainEvent(ChainEvent::kAccountAdded, QStringLiteral("root"));
    forged.subject = QStringLiteral("mal");
    forged.roles = QStringLiteral("admin");
    qint64 row = 0;
    {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_store, &error), &error));
        // The head gives the newest hash and the number of rows in the chain; seq is the events
        // table's own number. The forged event needs both: the hash to link to, and the next seq
        // for its insert.
        const std::optional<ChainPoint> head = store.head(&error);
        const std::optional<qint64> seq = store.newestSeq(&error);
        ASSERT_TRUE(head && seq) << error.toStdString();
        forged.previousHash = head->hash;
        // Taken once subject, roles and previousHash are filled in, so the chain's hashes fit and
        // only the missing signature can give the row away.
        forged.hash = forged.chainHash(head->hash);
        row = head->rows + 1;
        // Values and column names both come from fieldNames(), so each value lands under its own
        // column.
        QStringList values;
        for (const QString& field : ChainEvent::fieldNames())
            values << QLatin1Char('\'') + forged.value(field) + QLatin1Char('\'');
        ASSERT_EQ(
            TestStore::rawOn(m_store, QStringLiteral("INSERT INTO events (seq, %1) VALUES (%2, %3)")
                                          .arg(ChainEvent::fieldNames().join(QStringLiteral(", ")))
                                          .arg(*seq + 1)
                                          .arg(values.join(QStringLiteral(", ")))),
            QString());
    }
    // The right root is given, so the status of 1 comes from the slipped-in row alone.
    const Outcome slipped = run({QStringLiteral("verify"), QStringLiteral("--trust"), root});
    EXPECT_STATUS(slipped, 1);
    EXPECT_TRUE(slipped.out.contains(
        QStringLiteral("NOT SIGNED: row %1 (event %2)").arg(row).arg(forged.eventId).toUtf8()))
        << slipped.out.toStdString();
    EXPECT_FALSE(slipped.out.contains("whole:")) << slipped.out.toStdString();
}

} // namespace

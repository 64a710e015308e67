/*
 * Turns a user name and a password into a permitted account, or into an exit status for the
 * calling tool. A named user's password is read and checked against the store, and the account is
 * then put to permit() for the action; an empty name goes there with no account. The first step to
 * fail says why on standard error and ends the sequence.
 */
#include "TerminalSignIn.h"

#include "core/accounts/PasswordHash.h"
#include "core/platform/Console.h"
#include "core/platform/PasswordInput.h"
#include "core/settings/StationSettings.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void say(const char* tool, const QString& text) {
    // Both texts go into one arg() call, so a %1 inside the message is not taken for a place
    // marker.
    std::fputs(consoleBytes(QStringLiteral("%1: %2\n").arg(QLatin1String(tool), text)).constData(),
               stderr);
}
} // namespace

std::optional<QByteArray> readToolPassword(const char* tool, int fd, const QString& prompt) {
    // Made while the password is typed, ready for the sign-in that follows.
    Accounts::prepareDecoy();
    QString error;
    // Descriptor 0 counts as given; only a negative number, such as the -1 zelv-calc starts with,
    // leads to the prompt.
    std::optional<QByteArray> password =
        fd >= 0 ? readPasswordLine(fd, kMaxPasswordBytes, &error)
                : readPasswordFromTerminal(prompt, kMaxPasswordBytes, &error);
    if (!password)
        say(tool,
            fd >= 0 ? QCoreApplication::translate(
                          "TerminalSignIn", "cannot read a password from file descriptor %1: %2")
                          .arg(fd)
                          .arg(error)
                    : QCoreApplication::translate(
                          "TerminalSignIn", "%1; give the password with a file descriptor instead")
                          .arg(error));
    return password;
}

TerminalSignIn signInAtTerminal(const char* tool, ResultsStore& store, const QString& user,
                                int passwordFd, Action action) {
    Accounts accounts(store, SignInPolicy::fromProfile(StationSettings()));
    std::optional<Account> signedIn;
    if (!user.isEmpty()) {
        std::optional<QByteArray> password = readToolPassword(
            tool, passwordFd,
            QCoreApplication::translate("TerminalSignIn", "Password for %1: ").arg(user));
        if (!password)
            return {2, std::nullopt};
        Account account;
        const Accounts::Result result = accounts.signIn(user, *password, &account);
        // Done before the result is looked at, so that the refused and the accepted path both pass
        // through it.
        forgetPassword(*password);
        if (!result.ok()) {
            say(tool, QCoreApplication::translate("TerminalSignIn", "sign-in refused: %1")
                          .arg(result.message));
            return {result.outcome == Accounts::Outcome::Failed ? 3 : kSignInRefusedStatus,
                    std::nullopt};
        }
        signedIn = account;
    }
    // Asked with an empty signedIn too, since whether the action needs an account is decided here.
    const Accounts::Result allowed = accounts.permit(signedIn, action);
    if (!allowed.ok()) {
        say(tool, QCoreApplication::translate("TerminalSignIn", "not permitted: %1")
                      .arg(allowed.message));
        return {allowed.outcome == Accounts::Outcome::Failed ? 3 : kSignInRefusedStatus,
                std::nullopt};
    }
    return {0, signedIn};
}

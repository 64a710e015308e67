// Signing in at a terminal, shared by the tools: who acts is named with
// --user, and the password is typed without echo or read as one line from
// the descriptor --password-fd names. A store without accounts needs no
// sign-in; one with accounts refuses to act for nobody.
#pragma once

#include "core/accounts/Accounts.h"

#include <QByteArray>
#include <QString>
#include <optional>

class ResultsStore;

// The exit status every tool gives when the sign-in was refused or the
// account may not do what was asked.
constexpr int kSignInRefusedStatus = 4;

// A password from the descriptor (fd >= 0), or typed at the terminal after
// the prompt; none when it could not be read (said why on standard error,
// after "`tool`: ").
std::optional<QByteArray> readToolPassword(const char* tool, int fd, const QString& prompt);

struct TerminalSignIn {
    int status = 0;                 // 0, or the exit status to end with
    std::optional<Account> account; // who signed in; none where nobody need
};

// Signs `user` in on `store` for `action` (an empty user: nobody). Refusals
// are said on standard error and give kSignInRefusedStatus; a password that
// cannot be read gives 2, a store that cannot be used 3.
TerminalSignIn signInAtTerminal(const char* tool, ResultsStore& store, const QString& user,
                                int passwordFd, Action action);

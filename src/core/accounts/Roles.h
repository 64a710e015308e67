// What a person may do at the station: the roles an account holds and the
// actions each role allows. An operator runs tests and corrects runs; a
// reviewer signs other people's runs; an admin looks after the accounts and
// the settings every result depends on. One person may hold several roles.
#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>
#include <optional>

enum class Role {
    Operator = 0x1,
    Reviewer = 0x2,
    Admin = 0x4,
};
Q_DECLARE_FLAGS(Roles, Role)
Q_DECLARE_OPERATORS_FOR_FLAGS(Roles)

// Everything whose permission depends on the roles.
enum class Action {
    RunTest,
    CorrectRun,
    SignRuns,
    ManageAccounts,
    ChangeLimits,
    ChangeMethod,
    ChangePort,
    DeleteTubes,
    ChangeLimsFolder,
};

// The roles as stored and typed: "operator,reviewer", in this order.
QString rolesText(Roles roles);
// A list such as "operator,admin"; none for an unknown name or an empty list.
std::optional<Roles> rolesFromText(const QString& text);

// The roles any one of which allows the action.
Roles rolesAllowing(Action action);
inline bool rolesAllow(Roles roles, Action action) {
    return (roles & rolesAllowing(action)) != Roles();
}

// The action's name as the tools print it ("manageAccounts").
QString actionName(Action action);

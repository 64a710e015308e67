/*
 * Turns roles into text and back, and decides which roles each action needs. One table,
 * kRoleNames, serves both directions, so a role added there can be written and read alike.
 * Permission is a separate switch: rolesAllowing gives a set of flags, and the caller's roles need
 * to share one flag with it.
 */
#include "core/accounts/Roles.h"

namespace {
struct RoleName {
    Role role;
    const char* name;
};
constexpr RoleName kRoleNames[] = {
    {Role::Operator, "operator"},
    {Role::Reviewer, "reviewer"},
    {Role::Admin, "admin"},
};
} // namespace

// Names follow the table's order, whatever order the roles were given in. No roles give an empty
// text, which rolesFromText refuses.
QString rolesText(Roles roles) {
    QStringList names;
    for (const RoleName& r : kRoleNames)
        if (roles.testFlag(r.role))
            names << QLatin1String(r.name);
    return names.join(QLatin1Char(','));
}

std::optional<Roles> rolesFromText(const QString& text) {
    Roles roles;
    // Splitting an empty text still gives one empty part, which matches no name, so an empty list
    // or a trailing comma is refused. "operator, admin" gives 0x1 | 0x4 = 0x5; a repeated name
    // changes nothing. Case matters.
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        bool known = false;
        for (const RoleName& r : kRoleNames) {
            if (name == QLatin1String(r.name)) {
                roles |= r.role;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return roles;
}

// Roles do not include one another: an account with Admin alone (0x4) shares no flag with Operator
// (0x1) and may not run a test.
Roles rolesAllowing(Action action) {
    switch (action) {
    case Action::RunTest:
    case Action::CorrectRun:
        return Role::Operator;
    case Action::SignRuns:
        return Role::Reviewer;
    case Action::ManageAccounts:
    case Action::ChangeLimits:
    case Action::ChangeMethod:
    case Action::ChangePort:
    case Action::DeleteTubes:
    case Action::ChangeLimsFolder:
        return Role::Admin;
    }
    // A value outside the enum gets no roles, so rolesAllow answers false for everybody.
    return {};
}

QString actionName(Action action) {
    switch (action) {
    case Action::RunTest:
        return QStringLiteral("runTest");
    case Action::CorrectRun:
        return QStringLiteral("correctRun");
    case Action::SignRuns:
        return QStringLiteral("signRuns");
    case Action::ManageAccounts:
        return QStringLiteral("manageAccounts");
    case Action::ChangeLimits:
        return QStringLiteral("changeLimits");
    case Action::ChangeMethod:
        return QStringLiteral("changeMethod");
    case Action::ChangePort:
        return QStringLiteral("changePort");
    case Action::DeleteTubes:
        return QStringLiteral("deleteTubes");
    case Action::ChangeLimsFolder:
        return QStringLiteral("changeLimsFolder");
    }
    return {};
}

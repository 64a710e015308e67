/*
 * Replays the chain's rows to judge each signature by the accounts and keys as they stood at that
 * row, and collects what does not hold as findings. Rows have to be passed in chain order: run()
 * remembers each run and queues its station signature, and event() replays account changes and
 * station registrations and checks the signatures on runs. finishRuns() comes after the last row,
 * because it holds the queued runs against all registrations. compareAccounts() needs the complete
 * replay too. An account change or registration that fails adds a finding and leaves the replayed
 * state as it was.
 */
#include "core/results/SignedRecordCheck.h"

#include "core/accounts/Roles.h"
#include "core/accounts/SigningKey.h"

#include <algorithm>
#include <thread>

namespace {
// A roles text that cannot be read counts as no roles, so it grants nothing.
bool holdsRole(const QString& roles, Role role) {
    return rolesFromText(roles).value_or(Roles()).testFlag(role);
}

// The roles as one text, whatever order they were written in.
QString sameRoles(const QString& roles) {
    // A text that does not parse is kept as it is, so compareAccounts() sets it against the
    // table's roles literally.
    const std::optional<Roles> parsed = rolesFromText(roles);
    return parsed ? rolesText(*parsed) : roles;
}
} // namespace

void SignedRecordCheck::found(qint64 row, const ChainEvent& event, const QString& problem) {
    m_findings.push_back({row, event.eventId, event.subject, problem, QString()});
}

namespace {
// How many runs' signatures are checked at once.
constexpr std::size_t kPendingRuns = 4096;

// The lookup key of m_stationKeys. Runs build it from host and port, registrations from the
// event's subject and new value, and the two meet only when the texts are equal, as in "LAB1
// COM1".
QString stationName(const QString& host, const QString& port) {
    return host + QLatin1Char(' ') + port;
}
} // namespace

void SignedRecordCheck::run(qint64 row, const RunRecord& run, const QByteArray& signedBytes) {
    // Stored before any of the returns below, because event() later needs the hash and operator of
    // unsigned and imported runs as well.
    m_runs.insert(run.runId, {run.hash, run.operatorName, run.corrects});
    // The link in the other direction, from a run to the operators of its corrections, for
    // involved().
    if (!run.corrects.isEmpty())
        m_correctors[run.corrects] << run.operatorName;
    const auto finding = [&](const QString& problem) {
        m_findings.push_back({row, QString(), QString(), problem, run.runId});
    };
    // An imported run is excused only while it has no signature; one that carries a signature is
    // checked like the others.
    if (run.imported && run.stationSignature.isEmpty()) {
        ++m_runCounts.imported;
        return;
    }
    if (run.stationSignature.isEmpty()) {
        // The kSignedRuns event draws the line: an unsigned run before it is counted as older, one
        // after it is a finding.
        if (m_signedRuns)
            finding(QStringLiteral("the run %1 carries no station signature").arg(run.runId));
        else
            ++m_runCounts.older;
        return;
    }
    // The run brings its own key, so the signature can be checked now; whether that key belongs to
    // the station is left to finishRuns().
    m_pendingRuns.push_back({{row, run.runId, stationName(run.host, run.port), run.stationKey},
                             run.stationSignature,
                             signedBytes});
    // Keeps the queued bytes to one batch; finishRuns() checks the remainder.
    if (m_pendingRuns.size() >= kPendingRuns)
        checkPendingRuns();
}

void SignedRecordCheck::checkPendingRuns() {
    const std::size_t count = m_pendingRuns.size();
    // One char for each run, because std::vector<bool> packs neighbours into shared bytes, and two
    // threads writing next to each other would then race.
    std::vector<char> holds(count, 0);
    // hardware_concurrency() may return 0 when the number is unknown, and the clamp makes that one
    // thread.
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Rounded up so that no run is left over: 10 runs on 8 threads give slices of 2 and so 5
    // workers. With no runs the slice is 0, but the loop does not start.
    const std::size_t slice = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (std::size_t from = 0; from < count; from += slice)
        workers.emplace_back([this, &holds, from, to = std::min(count, from + slice)] {
            for (std::size_t i = from; i < to; ++i) {
                const PendingRun& p = m_pendingRuns[i];
                holds[i] = signatureHolds(p.run.key, p.signature, p.bytes) ? 1 : 0;
            }
        });
    // The workers read m_pendingRuns and write to holds, so all have to end before the results are
    // read and the queue is cleared. Findings are added afterwards on this thread alone, so the
    // lists need no lock.
    for (std::thread& worker : workers)
        worker.join();
    for (std::size_t i = 0; i < count; ++i) {
        const SignedRun& run = m_pendingRuns[i].run;
        if (holds[i])
            m_signedRunList.push_back(run);
        else
            m_findings.push_back({run.row, QString(), QString(),
                                  QStringLiteral("the station signature of run %1 does not hold: "
                                                 "the run was changed after its station signed it")
                                      .arg(run.runId),
                                  run.runId});
    }
    m_pendingRuns.clear();
}

// A batch is checked only when it fills up or here, so its findings may come after those of later
// rows; hence the sort at the end. The sort is stable, which keeps findings of the same row in the
// order they were made.
void SignedRecordCheck::finishRuns() {
    checkPendingRuns();
    QHash<QString, qint64> unregistered; // "HOST PORT KEY" to its runs
    QStringList order;
    for (const SignedRun& run : m_signedRunList) {
        // Looked up only after the whole chain is known, so a run recorded before its station's
        // key was registered counts as registered too.
        if (m_stationKeys.value(run.station).contains(run.key)) {
            ++m_runCounts.registered;
            continue;
        }
        ++m_runCounts.unregistered;
        const QString key = run.station + QLatin1Char(' ') + keyFingerprint(run.key);
        // QHash keeps no order, so the list remembers in which order the keys first appeared.
        if (!unregistered.contains(key))
            order << key;
        ++unregistered[key];
        // Without a trust root such runs are only counted; with one, each is a finding as well.
        if (!m_trustRoot.isEmpty())
            m_findings.push_back(
                {run.row, QString(), QString(),
                 QStringLiteral("the run %1 is signed by a key no admin registered for the "
                                "station %2")
                     .arg(run.runId, run.station),
                 run.runId});
    }
    for (const QString& key : order)
        m_runCounts.unregisteredKeys << QStringLiteral("%1 (%2 runs)").arg(key).arg(unregistered[key]);
    m_signedRunList.clear();
    // In the chain's order, whichever check found them.
    std::stable_sort(m_findings.begin(), m_findings.end(),
                     [](const RecordFinding& a, const RecordFinding& b) { return a.row < b.row; });
}

void SignedRecordCheck::stationTrusted(qint64 row, const ChainEvent& event) {
    const QString station = stationName(event.subject, event.newValue);
    const QString key = adminKey(row, event, QStringLiteral("the key of station %1").arg(station));
    // adminKey() has already added the finding, so a second one here would report the same event
    // twice.
    if (key.isEmpty())
        return;
    if (!signatureHolds(key, event.signature, event.signedBytes())) {
        found(row, event,
              QStringLiteral("the key of station %1 is not registered with the key of %2")
                  .arg(station, event.userName));
        return;
    }
    // Even a registration with a good signature is refused when the host, the port or a key with a
    // fingerprint is missing.
    if (event.subject.isEmpty() || event.newValue.isEmpty() ||
        keyFingerprint(event.publicKey).isEmpty()) {
        found(row, event, QStringLiteral("the registration of station %1 names no key").arg(station));
        return;
    }
    ++m_checked;
    // Added to the station's keys, not put in their place: after a change of key, runs signed with
    // the former one still count as registered.
    m_stationKeys[station] << event.publicKey;
}

// Looks one step forward, at the operators of runs that correct this one, and then back along the
// corrections. If C corrects B and B corrects A, a question about C compares the user with the
// operators of C, B and A.
bool SignedRecordCheck::involved(const QString& runId, const QString& userName) const {
    if (m_correctors.value(runId).contains(userName))
        return true;
    QString id = runId;
    // The limit ends the walk even if the corrections form a circle.
    for (int depth = 0; !id.isEmpty() && depth < 1000; ++depth) {
        const auto run = m_runs.constFind(id);
        if (run == m_runs.cend())
            break;
        if (run->operatorName == userName)
            return true;
        id = run->corrects;
    }
    return false;
}

void SignedRecordCheck::event(qint64 row, const ChainEvent& event) {
    // A one-way switch: from this row on, an unsigned record of a kind that has to be signed is a
    // finding and no longer counted as older.
    if (event.action == ChainEvent::kSignedRecords) {
        m_signedRecords = true;
        return;
    }
    if (event.action == ChainEvent::kSignedRuns) {
        m_signedRuns = true;
        return;
    }
    if (!ChainEvent::isSigned(event.action))
        return;
    const bool accountChange = ChainEvent::isAccountChange(event.action);
    if (event.signature.isEmpty()) {
        if (!m_signedRecords) {
            // Recorded by a program before signatures: taken as it stands.
            ++m_older;
            // Older account changes have to be replayed too, since later signatures are judged by
            // the accounts they leave behind.
            if (accountChange)
                apply(event);
        } else {
            found(row, event,
                  accountChange
                      ? QStringLiteral("the account change (%1 of %2 by %3) is not signed")
                            .arg(event.action, event.subject, event.userName)
                  : event.action == ChainEvent::kStationTrusted
                      ? QStringLiteral("the key of station %1 %2 is registered unsigned")
                            .arg(event.subject, event.newValue)
                      : QStringLiteral("the signature of %1 on run %2 is not signed")
                            .arg(event.userName, event.runId));
        }
        return;
    }
    if (event.action == ChainEvent::kStationTrusted) {
        stationTrusted(row, event);
        return;
    }
    if (accountChange) {
        const QString key = accountChangeKey(row, event);
        if (key.isEmpty())
            return;
        if (!signatureHolds(key, event.signature, event.signedBytes())) {
            found(row, event,
                  QStringLiteral("the account change (%1 of %2) is not signed by the key of %3")
                      .arg(event.action, event.subject, event.userName));
            return;
        }
        // Applied only once the signature holds, so a refused change cannot give anyone a role or
        // key that later rows would be judged by.
        ++m_checked;
        apply(event);
        return;
    }
    // The tests of a signature on a run go from signer and key to the run, the right to sign and
    // involvement. Each returns on failure, so one event gives at most one finding, and it counts
    // as checked only after passing them all.
    const auto signer = m_accounts.constFind(event.userName);
    if (signer == m_accounts.cend()) {
        found(row, event,
              QStringLiteral("the signature on run %1 names %2, who has no account")
                  .arg(event.runId, event.userName));
        return;
    }
    if (signer->publicKey.isEmpty() ||
        !signatureHolds(signer->publicKey, event.signature, event.signedBytes())) {
        found(row, event,
              QStringLiteral("the signature on run %1 is not made with the key of %2")
                  .arg(event.runId, event.userName));
        return;
    }
    const auto run = m_runs.constFind(event.runId);
    // The run has to come earlier in the chain, and the event has to name its exact hash, so a
    // signature given for other contents under the same id does not count.
    if (run == m_runs.cend() || run->hash != event.runHash) {
        found(row, event,
              QStringLiteral("the signature of %1 is not of run %2 as the chain holds it")
                  .arg(event.userName, event.runId));
        return;
    }
    // Judged by the account at this row: a signer who is disabled or loses the role later does not
    // undo a signature made before.
    if (signer->disabled ||
        !rolesAllow(rolesFromText(signer->roles).value_or(Roles()), Action::SignRuns)) {
        found(row, event,
              QStringLiteral("%1 signed run %2 while the account could not sign")
                  .arg(event.userName, event.runId));
        return;
    }
    if (involved(event.runId, event.userName)) {
        found(row, event,
              QStringLiteral("%1 signed run %2, which they measured or corrected")
                  .arg(event.userName, event.runId));
        return;
    }
    ++m_checked;
}

// Gives the key that has to have made the event's signature, or an empty text after adding a
// finding. That is the account's own key for the first account, a newly created key or one's own
// password change, and the acting admin's key for everything else.
QString SignedRecordCheck::accountChangeKey(qint64 row, const ChainEvent& event) {
    const QString& subject = event.subject;
    const bool self = event.userName == subject;
    // Past the existence tests below, this is the end iterator only when an account is being
    // added, a case that goes on to adminKey() without touching it.
    const auto account = m_accounts.constFind(subject);
    const bool exists = account != m_accounts.cend();
    if (event.action == ChainEvent::kAccountAdded) {
        if (exists) {
            found(row, event, QStringLiteral("the account %1 is added twice").arg(subject));
            return {};
        }
        if (m_accounts.isEmpty()) {
            // The first account signs its own creation: the trust root.
            if (!self || !holdsRole(event.roles, Role::Admin) || event.publicKey.isEmpty()) {
                found(row, event,
                      QStringLiteral("the first account %1 is not an admin who signed its own "
                                     "creation")
                          .arg(subject));
                return {};
            }
            // Taken from the event itself, as no earlier account exists whose key could vouch for
            // it.
            return event.publicKey;
        }
    } else if (!exists) {
        found(row, event,
              QStringLiteral("the account change (%1) names %2, who has no account")
                  .arg(event.action, subject));
        return {};
    }
    if (event.action == ChainEvent::kKeyCreated) {
        // Only an account made before signatures, once, with the key it made.
        if (!self || !account->publicKey.isEmpty() || event.publicKey.isEmpty()) {
            found(row, event,
                  QStringLiteral("the key of %1 is created again or by someone else").arg(subject));
            return {};
        }
        return event.publicKey;
    }
    // A password set for somebody else skips this test and needs an admin's key; such an event may
    // bring a new public key, which apply() takes over.
    if (event.action == ChainEvent::kPasswordChanged && self) {
        // One's own new password seals the same key.
        if (account->publicKey.isEmpty() || event.publicKey != account->publicKey) {
            found(row, event,
                  QStringLiteral("the own password change of %1 brings another key").arg(subject));
            return {};
        }
        return account->publicKey;
    }
    return adminKey(row, event,
                    QStringLiteral("the account change (%1 of %2)").arg(event.action, subject));
}

// Reads the accounts as the rows before this one left them, so what an admin did before being
// disabled still holds. `what` begins the finding's sentence, so it has to read as its subject.
QString SignedRecordCheck::adminKey(qint64 row, const ChainEvent& event, const QString& what) {
    const auto admin = m_accounts.constFind(event.userName);
    if (admin == m_accounts.cend() || admin->disabled || !holdsRole(admin->roles, Role::Admin) ||
        admin->publicKey.isEmpty()) {
        found(row, event,
              QStringLiteral("%1 is made by %2, who is no admin with a key at that point")
                  .arg(what, event.userName));
        return {};
    }
    return admin->publicKey;
}

// Tests nothing itself: event() decides which changes get here. For a new account the lookup
// creates the entry.
void SignedRecordCheck::apply(const ChainEvent& event) {
    Known& account = m_accounts[event.subject];
    if (event.action == ChainEvent::kAccountAdded) {
        if (m_firstAccount.isEmpty())
            m_firstAccount = event.subject;
        // The roles, and (before they had fields of their own) "roles; full name".
        account.roles = event.roles.isEmpty() ? event.newValue.section(QStringLiteral("; "), 0, 0)
                                              : event.roles;
        // Takes everything after the first "; ", so a full name that holds the separator itself
        // stays whole.
        account.fullName = event.newValue.section(QStringLiteral("; "), 1);
    } else if (event.action == ChainEvent::kAccountDisabled) {
        account.disabled = true;
    } else if (event.action == ChainEvent::kAccountEnabled) {
        account.disabled = false;
    }
    if (event.action == ChainEvent::kAccountAdded || event.action == ChainEvent::kKeyCreated ||
        event.action == ChainEvent::kPasswordChanged) {
        account.publicKey = event.publicKey;
        // A password changed by an earlier program leaves the credentials unknown.
        account.credentials = event.credentials;
    }
    // Set once and not moved by later key changes. If the first account was added without a key,
    // the root stays empty until an event brings that account one.
    if (event.subject == m_firstAccount && m_trustRoot.isEmpty())
        m_trustRoot = account.publicKey;
}

void SignedRecordCheck::compareAccounts(const std::vector<Account>& table) {
    const auto problem = [this](const QString& userName, const QString& text) {
        // Row 0, as these findings come from the table and belong to no row of the chain.
        m_findings.push_back({0, QString(), userName, text, QString()});
    };
    QHash<QString, bool> seen;
    for (const Account& row : table) {
        seen.insert(row.userName, true);
        const auto known = m_accounts.constFind(row.userName);
        if (known == m_accounts.cend()) {
            problem(row.userName,
                    QStringLiteral("the account %1 is in the accounts table, but no account event "
                                   "made it")
                        .arg(row.userName));
            continue;
        }
        // Both sides are brought to the form rolesText() writes, so a different order of the same
        // roles is no finding.
        if (sameRoles(known->roles) != rolesText(row.roles))
            problem(row.userName, QStringLiteral("the account %1 holds the roles %2; its events "
                                                 "gave it %3")
                                      .arg(row.userName, rolesText(row.roles), known->roles));
        if (known->fullName != row.fullName)
            problem(row.userName,
                    QStringLiteral("the full name of %1 is not the one its events gave it")
                        .arg(row.userName));
        if (known->disabled != row.disabled)
            problem(row.userName, row.disabled ? QStringLiteral("the account %1 is disabled; its "
                                                                "events left it enabled")
                                                     .arg(row.userName)
                                               : QStringLiteral("the account %1 is enabled; its "
                                                                "events left it disabled")
                                                     .arg(row.userName));
        // A differing key is reported alone, and the credentials are compared only when the key
        // agrees. They are skipped when empty, since the events then tell nothing about them.
        if (known->publicKey != row.publicKey)
            problem(row.userName, QStringLiteral("the public key of %1 is not the one its events "
                                                 "gave it")
                                      .arg(row.userName));
        else if (!known->credentials.isEmpty() &&
                 known->credentials != accountCredentials(row.passwordHash, row.secretBox))
            problem(row.userName, QStringLiteral("the password hash or sealed key of %1 is not the "
                                                 "one its events gave it")
                                      .arg(row.userName));
    }
    // The opposite direction: accounts the events made that have no row in the table.
    for (auto known = m_accounts.cbegin(); known != m_accounts.cend(); ++known)
        if (!seen.contains(known.key()))
            problem(known.key(), QStringLiteral("the account %1 was removed from the accounts "
                                                "table")
                                     .arg(known.key()));
}

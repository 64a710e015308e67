// What a request to the lab view asks for, read strictly: its query string
// (every name known, once, with a value; percent-encoding well formed and
// UTF-8), the run filters zelv-results export takes, the language of the
// browser, and the access token. Nothing here touches the network.
#pragma once

#include "core/results/ResultsStore.h"
#include "core/text/Language.h"
#include "reports/ChartData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class LabQuery {
public:
    // Reads "name=value&name=value" as it came (percent-encoded, '+' for a
    // space). Refused, with `error` set: an empty piece, a name without '=',
    // a repeated name, a '%' not followed by two hex digits, bytes that are
    // not UTF-8, a control character.
    static std::optional<LabQuery> parse(const QByteArray& raw, QString* error);

    bool has(const QString& name) const;
    QString value(const QString& name) const;
    // Removes `name` and gives its value (empty when it was not there).
    QString take(const QString& name);
    // The query as it would be sent, percent-encoded ("" when empty).
    QByteArray encoded() const;
    // False, with `error` naming it, when a name is outside `allowed`.
    bool only(const QStringList& allowed, QString* error) const;

private:
    std::vector<std::pair<QString, QString>> m_items;
};

// The names of the run filters, as zelv-results export takes them as
// options (without the "--"), and the lab's own: failed=1, review=STATE,
// limit, offset.
const QStringList& runFilterNames();

// The filter a query asks for: newest first, `defaultLimit` runs unless it
// names a limit (1..1000). Unknown names and bad values are refused.
std::optional<RunFilter> runFilterFromQuery(const LabQuery& query, const QStringList& moreNames,
                                            int defaultLimit, QString* error);

// What the result chart of a query draws: sample= or prefix=, and the
// baseline (baseline_from, baseline_to).
std::optional<ResultChartOptions> resultChartFromQuery(const LabQuery& query, QString* error);

// The language of the browser's Accept-Language: English when the first
// language it prefers is English (by q-value, then order), Chinese otherwise.
Language languageOfAcceptLanguage(const QByteArray& header);

// The value of the cookie `name` in a Cookie header, or nothing.
std::optional<QByteArray> cookieValue(const QByteArray& header, const QByteArray& name);

// Compares two secrets in a time that does not depend on where they differ.
bool sameSecret(const QByteArray& a, const QByteArray& b);

// Whether a request path could climb out of where it is looked up: a "."
// or ".." segment, a backslash or a NUL, in its decoded form.
bool pathClimbs(const QString& decodedPath);

/*
 * Turns the text a browser sends into checked values: the query string, the run and chart filters
 * built from it, the preferred language, the cookie and the path. A raw query goes through
 * LabQuery::parse, which splits it before decoding each name and value, and the filter builders
 * then read the resulting list of pairs. Those builders check the names first and the values
 * after, and the first problem ends the work with an empty result and a message in `error`. The
 * header, cookie, secret and path helpers at the end stand apart and keep no state.
 */
#include "lab/LabQuery.h"

#include "core/results/ChainEvent.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>

namespace {
// Gives -1 for a character that is no hex digit, so the caller has to test the result before using
// it as a number.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One name or value of the query, decoded; nothing when it is malformed.
std::optional<QString> decoded(QByteArrayView raw) {
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the piece: in "%4" i is 0 and the size 2, so 0 + 2 >= 2
            // refuses it, while "%41" has size 3 and goes on.
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int high = hexDigit(raw[i + 1]);
            const int low = hexDigit(raw[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, the byte for 'A'. Bytes are gathered first and decoded
            // as UTF-8 together, because one character may be spread over several escapes.
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Stateless makes a sequence cut off at the end an error, where a stateful decoder would keep
    // it for a next call. The decoder does its work when the result becomes a QString, so
    // hasError() has to be asked after that line.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    if (std::any_of(text.cbegin(), text.cend(),
                    [](QChar ch) { return ch.category() == QChar::Other_Control; }))
        return std::nullopt;
    return text;
}

std::optional<QDate> dateValue(const QString& name, const QString& text, QString* error) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The length is checked besides the validity so that nothing may follow the day:
    // "2024-05-01T08:00" begins with a good date but has 16 characters and is refused.
    if (!date.isValid() || text.size() != 10) {
        *error = QCoreApplication::translate("LabServer", "%1 需要日期 YYYY-MM-DD").arg(name);
        return std::nullopt;
    }
    return date;
}

// The dates named `fromName` and `toName`, where the query gives them; false
// when one does not read or the first lies after the second.
bool datePeriod(const LabQuery& query, const QString& fromName, const QString& toName,
                std::optional<QDate>& from, std::optional<QDate>& to, QString* error) {
    // The pointers let one loop fill both of the caller's dates. A name that is present with an
    // empty value is still read, and so refused as a bad date; a name that is absent leaves its
    // date as it was.
    for (const auto& [name, date] : {std::pair{fromName, &from}, std::pair{toName, &to}}) {
        if (!query.has(name))
            continue;
        *date = dateValue(name, query.value(name), error);
        if (!*date)
            return false;
    }
    // Compared only when both ends are given, so a period may be open on either side. Equal dates
    // pass and mean a single day.
    if (from && to && *from > *to) {
        *error = QCoreApplication::translate("LabServer", "%1 晚于 %2").arg(fromName, toName);
        return false;
    }
    return true;
}

// Reads a whole number within low..high, both ends included. At most ten digits are let through,
// which qint64 can hold, so the range is checked on the true value and the cast to int at the end
// cannot cut anything off as long as the bounds are ints.
std::optional<int> numberValue(const QString& name, const QString& text, int low, int high,
                               QString* error) {
    // Digits only: no sign, no space, no other base.
    bool ok = !text.isEmpty() && text.size() <= 10 &&
              std::all_of(text.cbegin(), text.cend(),
                          [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    const qint64 value = ok ? text.toLongLong(&ok) : 0;
    if (!ok || value < low || value > high) {
        *error = QCoreApplication::translate("LabServer", "%1 需要 %2..%3 的整数")
                     .arg(name)
                     .arg(low)
                     .arg(high);
        return std::nullopt;
    }
    return int(value);
}
} // namespace

// Splits on '&' and '=' while the text is still encoded, so a "%26" or "%3D" inside a value does
// not act as a separator. An empty query is a valid one without names; a leading, doubled or
// trailing '&' leaves an empty piece and is refused.
std::optional<LabQuery> LabQuery::parse(const QByteArray& raw, QString* error) {
    LabQuery query;
    if (raw.isEmpty())
        return query;
    for (const QByteArray& piece : raw.split('&')) {
        // The first '=' parts name from value, so "a=b=c" gives the value "b=c". An index of -1
        // (no '=') and of 0 (no name) are refused by the same test.
        const qsizetype eq = piece.indexOf('=');
        if (piece.isEmpty() || eq <= 0) {
            *error = QCoreApplication::translate("LabServer", "查询串格式不对");
            return std::nullopt;
        }
        const std::optional<QString> name = decoded(QByteArrayView(piece).first(eq));
        const std::optional<QString> value = decoded(QByteArrayView(piece).sliced(eq + 1));
        if (!name || !value || name->isEmpty()) {
            *error = QCoreApplication::translate("LabServer", "查询串格式不对");
            return std::nullopt;
        }
        // Names are compared after decoding, so "a=1&%61=2" counts as the same name twice.
        // Refusing repeats here is what lets value() and take() stop at the first match.
        if (query.has(*name)) {
            *error = QCoreApplication::translate("LabServer", "%1 给了两次").arg(*name);
            return std::nullopt;
        }
        query.m_items.emplace_back(*name, *value);
    }
    return query;
}

bool LabQuery::has(const QString& name) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto& item) { return item.first == name; });
}

// Gives an empty string both for an absent name and for one with an empty value; callers that must
// tell them apart ask has() first.
QString LabQuery::value(const QString& name) const {
    for (const auto& [key, value] : m_items)
        if (key == name)
            return value;
    return {};
}

QString LabQuery::take(const QString& name) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->first == name) {
            const QString value = it->second;
            m_items.erase(it);
            return value;
        }
    return {};
}

// Writes a form that parse() reads back to the same pairs in the same order: a space becomes "%20"
// and a plus sign "%2B", so neither is mistaken for the other.
QByteArray LabQuery::encoded() const {
    QByteArrayList pieces;
    for (const auto& [name, value] : m_items)
        pieces << name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    return pieces.join('&');
}

// Stops at the first name outside the list, so `error` names just that one. With an empty list a
// query with any name at all is refused.
bool LabQuery::only(const QStringList& allowed, QString* error) const {
    for (const auto& item : m_items)
        if (!allowed.contains(item.first)) {
            *error = QCoreApplication::translate("LabServer", "未知的筛选条件 %1").arg(item.first);
            return false;
        }
    return true;
}

// Built once and kept, so the returned reference stays valid. A filter that runFilterFromQuery is
// to read must be listed here too, or only() refuses it beforehand.
const QStringList& runFilterNames() {
    static const QStringList names = {QStringLiteral("from"),   QStringLiteral("to"),
                                      QStringLiteral("tube"),   QStringLiteral("sample"),
                                      QStringLiteral("unit"),   QStringLiteral("mode"),
                                      QStringLiteral("failed"), QStringLiteral("review"),
                                      QStringLiteral("limit"),  QStringLiteral("offset")};
    return names;
}

// `moreNames` are let through without being read here; the caller checks their values itself. The
// limits and the other values are looked at only after all names are known to be allowed.
std::optional<RunFilter> runFilterFromQuery(const LabQuery& query, const QStringList& moreNames,
                                            int defaultLimit, QString* error) {
    if (!query.only(runFilterNames() + moreNames, error))
        return std::nullopt;
    RunFilter filter;
    filter.newestFirst = true;
    filter.limit = defaultLimit;
    if (!datePeriod(query, QStringLiteral("from"), QStringLiteral("to"), filter.from, filter.to,
                    error))
        return std::nullopt;
    // Tube and sample are taken as they come, so "tube=" leaves the same empty text as no tube at
    // all.
    filter.tube = query.value(QStringLiteral("tube"));
    filter.sample = query.value(QStringLiteral("sample"));
    if (query.has(QStringLiteral("unit"))) {
        const std::optional<int> unit =
            numberValue(QStringLiteral("unit"), query.value(QStringLiteral("unit")), 1, 6, error);
        if (!unit)
            return std::nullopt;
        filter.unit = *unit;
    }
    if (query.has(QStringLiteral("mode"))) {
        filter.mode = query.value(QStringLiteral("mode"));
        if (filter.mode != QLatin1String("sample") && filter.mode != QLatin1String("blank")) {
            *error = QCoreApplication::translate("LabServer", "mode 只能是 sample 或 blank");
            return std::nullopt;
        }
    }
    // Only the exact texts "1" and "0" pass; failed=0 is accepted and sets the flag to false.
    if (query.has(QStringLiteral("failed"))) {
        const QString failed = query.value(QStringLiteral("failed"));
        if (failed != QLatin1String("1") && failed != QLatin1String("0")) {
            *error = QCoreApplication::translate("LabServer", "failed 只能是 1 或 0");
            return std::nullopt;
        }
        filter.failedChecksOnly = failed == QLatin1String("1");
    }
    if (query.has(QStringLiteral("review"))) {
        filter.reviewState = query.value(QStringLiteral("review"));
        if (!reviewStateNames().contains(filter.reviewState)) {
            *error = QCoreApplication::translate("LabServer", "review 只能是 %1 之一")
                         .arg(reviewStateNames().join(QLatin1String(", ")));
            return std::nullopt;
        }
    }
    if (query.has(QStringLiteral("limit"))) {
        const std::optional<int> limit = numberValue(
            QStringLiteral("limit"), query.value(QStringLiteral("limit")), 1, 1000, error);
        if (!limit)
            return std::nullopt;
        filter.limit = *limit;
    }
    if (query.has(QStringLiteral("offset"))) {
        const std::optional<int> offset = numberValue(
            QStringLiteral("offset"), query.value(QStringLiteral("offset")), 0, 1000000000, error);
        if (!offset)
            return std::nullopt;
        filter.offset = *offset;
    }
    return filter;
}

std::optional<ResultChartOptions> resultChartFromQuery(const LabQuery& query, QString* error) {
    ResultChartOptions options;
    options.sample = query.value(QStringLiteral("sample"));
    options.prefix = query.value(QStringLiteral("prefix"));
    // The two sides are equal when both texts are empty or both are filled, and either case is
    // refused. "sample=&prefix=A" passes, since an empty sample counts as not given.
    if (options.sample.isEmpty() == options.prefix.isEmpty()) {
        *error = QCoreApplication::translate("LabServer", "结果图需要 sample 或 prefix，二者取一");
        return std::nullopt;
    }
    if (!datePeriod(query, QStringLiteral("baseline_from"), QStringLiteral("baseline_to"),
                    options.baselineFrom, options.baselineTo, error))
        return std::nullopt;
    return options;
}

Language languageOfAcceptLanguage(const QByteArray& header) {
    // "en-GB,en;q=0.9,zh-CN;q=0.8": the highest q wins, the first of equals.
    double best = -1;
    // Chinese is the answer to an empty header and to one in which no language has a q above 0.
    Language language = Language::Chinese;
    for (const QByteArray& part : header.split(',')) {
        const QList<QByteArray> fields = part.trimmed().split(';');
        const QByteArray tag = fields.value(0).trimmed().toLower();
        if (tag.isEmpty())
            continue;
        double q = 1;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QByteArray field = fields[i].trimmed();
            if (field.startsWith("q=")) {
                bool ok = false;
                // A q that does not read as a number becomes 0, which keeps that language from
                // winning below.
                q = field.mid(2).toDouble(&ok);
                if (!ok)
                    q = 0;
            }
        }
        // The strict comparison keeps the first of equals. For "fr,en;q=0.9" the French entry sets
        // best to 1, English with 0.9 does not pass it, and the answer is Chinese, as for every
        // tag other than "en" or "en-…".
        if (q > best && q > 0) {
            best = q;
            language = tag == "en" || tag.startsWith("en-") ? Language::English : Language::Chinese;
        }
    }
    return language;
}

// The first cookie of that name wins, and its value runs to the next ';', so it may itself contain
// '='. The name must match exactly, case included.
std::optional<QByteArray> cookieValue(const QByteArray& header, const QByteArray& name) {
    for (const QByteArray& part : header.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0 && pair.first(eq) == name)
            return pair.sliced(eq + 1);
    }
    return std::nullopt;
}

bool sameSecret(const QByteArray& a, const QByteArray& b) {
    // The lengths count as a difference from the start. Without that, the zeros that stand in for
    // the shorter text would make "ab" equal to "ab" followed by a zero byte.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const QByteArray& longer = a.size() >= b.size() ? a : b;
    // Runs to the end of the longer text without an early exit, gathering differing bits with |=.
    // Two empty texts compare as equal, so a caller has to rule out an empty secret itself.
    for (qsizetype i = 0; i < longer.size(); ++i)
        difference |=
            static_cast<unsigned char>((i < a.size() ? a[i] : 0) ^ (i < b.size() ? b[i] : 0));
    return difference == 0;
}

// Expects the path already decoded; a ".." still written as "%2e%2e" would not be recognised.
bool pathClimbs(const QString& decodedPath) {
    if (decodedPath.contains(QLatin1Char('\\')) || decodedPath.contains(QChar(0)))
        return true;
    // Whole segments are compared, so "/a..b" is let through while "/a/../b", which splits into
    // "", "a", ".." and "b", is not.
    const QStringList segments = decodedPath.split(QLatin1Char('/'));
    return std::any_of(segments.cbegin(), segments.cend(), [](const QString& segment) {
        return segment == QLatin1String(".") || segment == QLatin1String("..");
    });
}

/*
 * Picks the language to speak and puts the matching translator on the running application. The
 * profile's value is tried first, then the system's language name, and the result goes to
 * installLanguage, which also records it in a file-wide variable. The date functions read that
 * variable, so dates switch together with the texts. The application object must exist before
 * anything is installed, since translators are attached to it.
 */
#include "core/text/Language.h"

#include "core/platform/SystemLanguage.h"
#include "core/settings/StationSettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTranslator>
#include <QtDebug>
#include <memory>

namespace {
// The translations installed now, replaced by the next installLanguage.
std::unique_ptr<QTranslator> g_programTranslator;
// At most one of the two pointers is set: this one for Chinese, the other for English.
std::unique_ptr<QTranslator> g_qtTranslator;
Language g_installed = Language::Chinese;

// Detaches the translator before deleting it, because the application keeps only a plain pointer
// to it. An empty pointer is left alone.
void removeTranslator(std::unique_ptr<QTranslator>& translator) {
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
}
} // namespace

QString languageKeyValue(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

std::optional<Language> languageFromKeyValue(const QString& value) {
    // Blanks around the value are dropped but case counts: " en " names English, while "EN" gives
    // nullopt and leaves the choice to the system.
    const QString key = value.trimmed();
    if (key == QLatin1String("en"))
        return Language::English;
    if (key == QLatin1String("zh_CN"))
        return Language::Chinese;
    return std::nullopt;
}

Language languageOfLocale(const QString& localeName) {
    // "en", "en_US", "en_US.UTF-8", "en-GB", "en@euro": the language is what
    // comes before the first of "_-.@".
    const QString language = localeName.section(QRegularExpression(QStringLiteral("[_.@-]")), 0, 0);
    // The whole first part must match: "EN-gb" gives "EN" and so English, "eng" stays "eng" and
    // gives Chinese.
    return language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? Language::English
                                                                           : Language::Chinese;
}

Language chosenLanguage(const QString& profileValue) {
    if (const std::optional<Language> chosen = languageFromKeyValue(profileValue))
        return *chosen;
    return languageOfLocale(systemLanguageName());
}

bool installLanguage(Language language) {
    removeTranslator(g_programTranslator);
    removeTranslator(g_qtTranslator);
    // Recorded before loading, so after a failed load installedLanguage() and the dates still
    // follow the language asked for.
    g_installed = language;
    if (language == Language::Chinese) {
        // The programs' texts are Chinese as written; only Qt's own need one.
        auto qt = std::make_unique<QTranslator>();
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), folder)) {
            qWarning("Qt's Chinese translation (qtbase_zh_CN) is not in %s; Qt's own buttons "
                     "and dialogs stay English",
                     qPrintable(folder));
            return false;
        }
        QCoreApplication::installTranslator(qt.get());
        // Moving the pointer keeps the object's address, so the one the application holds stays
        // valid; without this the translator would be deleted on return.
        g_qtTranslator = std::move(qt);
        return true;
    }
    // Qt's own texts are English as written.
    auto program = std::make_unique<QTranslator>();
    if (!program->load(QStringLiteral(":/i18n/zelv_en.qm"))) {
        qWarning("The English translation is not built into this program");
        return false;
    }
    QCoreApplication::installTranslator(program.get());
    g_programTranslator = std::move(program);
    return true;
}

namespace {
QLocale englishLocale() {
    const QLocale system = QLocale::system();
    // An English system locale is kept for its own date order, such as day first in en_GB.
    return system.language() == QLocale::English ? system
                                                 : QLocale(QLocale::English, QLocale::UnitedStates);
}
} // namespace

QString shownDate(const QDate& date, const QString& chineseFormat) {
    return g_installed == Language::English ? englishLocale().toString(date, QLocale::ShortFormat)
                                            : date.toString(chineseFormat);
}

QString shownDateTime(const QDateTime& when, const QString& chineseFormat) {
    return g_installed == Language::English ? englishLocale().toString(when, QLocale::ShortFormat)
                                            : when.toString(chineseFormat);
}

Language installedLanguage() {
    return g_installed;
}

Language installChosenLanguage() {
    const QString value =
        QSettings(kProfileCompany, kProfileApplication).value(kLanguageKey).toString();
    const Language language = chosenLanguage(value);
    // The result is not passed on: the caller gets the chosen language even when its translation
    // failed to load.
    installLanguage(language);
    return language;
}

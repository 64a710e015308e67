// The language the programs speak: Chinese, as they always did, or English.
// Chinese is the language the texts are written in; English comes from the
// translation built into every program (translations/zelv_en.ts), and Qt's
// own texts (the buttons of a box, the file dialogs) from Qt's translations.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

enum class Language { Chinese, English };

// The profile key that chooses the language over the environment's:
// "zh_CN" or "en".
inline const QString kLanguageKey = QStringLiteral("Station/Language");

// The key's value for a language, and the language a value names
// (nullopt for an empty or unknown one).
QString languageKeyValue(Language language);
std::optional<Language> languageFromKeyValue(const QString& value);

// The language a locale name asks for: English when its language is English
// ("en", "en_US.UTF-8", "en-GB"), Chinese for every other, "C" and "POSIX"
// included.
Language languageOfLocale(const QString& localeName);

// The language to speak: the profile's choice when it names one, otherwise
// the environment's (see SystemLanguage.h).
Language chosenLanguage(const QString& profileValue);

// Installs the translations of `language` on the running application: the
// programs' own and Qt's, replacing those installed before, so every
// window gets a LanguageChange event. False (with a warning on the debug
// output) when Qt's translation for it is not on this machine; the
// programs' own texts are translated all the same.
bool installLanguage(Language language);

// The language installed last (Chinese before any).
Language installedLanguage();

// Reads the language from the station's profile (kLanguageKey, see
// StationSettings) and the environment, and installs it: what every
// program does first.
Language installChosenLanguage();

// How the windows show a date, or a date and time: in Chinese as they always
// did (`chineseFormat`, a QDateTime format such as "yyyy-MM-dd hh:mm"); in
// English in the short format of the user's English locale (en_US when the
// locale is not English). Files keep their own fixed formats.
QString shownDate(const QDate& date, const QString& chineseFormat);
QString shownDateTime(const QDateTime& when, const QString& chineseFormat);

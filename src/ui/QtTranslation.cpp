/*
 * Loads the Chinese texts for Qt's built-in widgets from Qt's translations folder and hands them
 * to the application, which then translates through them.
 */
#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

bool installQtTranslation(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        qWarning("Qt's Chinese translation (qtbase_zh_CN) is not in %s; Qt's own buttons and "
                 "dialogs stay English",
                 qPrintable(folder));
        // The application owns the translator as its parent and would otherwise keep the empty one
        // until exit.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

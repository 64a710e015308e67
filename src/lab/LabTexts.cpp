#include "lab/LabTexts.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
struct PageText {
    const char* key;
    const char* text;
};

// The page's texts. The keys are the page's; the texts go through the
// translation under the context "LabPage".
constexpr PageText kPageTexts[] = {
    {"title", QT_TRANSLATE_NOOP("LabPage", "实验室总览")},
    {"offline", QT_TRANSLATE_NOOP("LabPage", "离线")},
    {"storeUnreachable", QT_TRANSLATE_NOOP("LabPage", "结果库不可达")},
};

QTranslator* englishTranslator() {
    static QTranslator* translator = [] {
        auto* loaded = new QTranslator(QCoreApplication::instance());
        if (!loaded->load(QStringLiteral(":/i18n/zelv_en.qm")))
            qWarning("The English translation is not built into this program");
        return loaded;
    }();
    return translator;
}
} // namespace

QJsonObject pageTexts() {
    QJsonObject texts;
    for (const PageText& text : kPageTexts)
        texts.insert(QLatin1String(text.key), QCoreApplication::translate("LabPage", text.text));
    return texts;
}

LabLanguage::LabLanguage(Language language) {
    if (language == Language::English)
        m_installed = QCoreApplication::installTranslator(englishTranslator());
}

LabLanguage::~LabLanguage() {
    if (m_installed)
        QCoreApplication::removeTranslator(englishTranslator());
}

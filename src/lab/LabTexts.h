// The lab view's texts: the page's, handed to it as JSON in the browser's
// language, and the server's own answers. Chinese is the language they are
// written in; English comes from the programs' translation.
#pragma once

#include "core/text/Language.h"

#include <QJsonObject>

// Every text the page shows, by its key, in the language installed now.
QJsonObject pageTexts();

// Speaks `language` until it goes out of scope: the server answers each
// request in the language its browser prefers. Scopes do not nest.
class LabLanguage {
public:
    explicit LabLanguage(Language language);
    ~LabLanguage();
    LabLanguage(const LabLanguage&) = delete;
    LabLanguage& operator=(const LabLanguage&) = delete;

private:
    bool m_installed = false;
};

// Qt's own texts in Chinese: the standard buttons of every box ("确定"), the
// file dialogs and their overwrite question. The translation ships with Qt
// (qtbase_zh_CN, Debian's qt6-translations-l10n).
#pragma once

class QCoreApplication;

// Installs the translation on the application; false (with a warning on the
// debug output) when it is not on this machine, and Qt's English texts stay.
bool installQtTranslation(QCoreApplication& application);

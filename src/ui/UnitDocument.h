// UnitDocument is a unit window's document. It holds no measuring data; it gives
// the unit window its title (测定单元n, or the name it was saved under) and
// handles viewing a report file and the standard save.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

class UnitDocument : public QObject {
    Q_OBJECT
public:
    explicit UnitDocument(const QString& title, QObject* parent = nullptr);
    // The document of unit `number`: titled 测定单元n in the language
    // installed, and again in the next one while it is not saved.
    explicit UnitDocument(int number, QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // The title 测定单元n in the language installed now (n the number given).
    static QString unitTitle(int number);
    // Gives an unsaved unit document its title in the language installed.
    void retranslate();

    // View a report file: the operator picks it, its folder becomes the
    // current folder and the text viewer shows it (decoded from GBK).
    void onFileOpen(QWidget* owner);
    // The standard save: the document has no content, so the file is empty;
    // the document then carries the file's name. A file that already has
    // contents is never emptied: the save is refused with a message.
    void onFileSave(QWidget* owner);

    // Tests: replaces the file dialogs (open: returns the chosen path, empty
    // when cancelled; save: likewise, given the proposed name).
    using FileDialogHook = std::function<QString(QWidget* owner, const QString& proposed)>;
    static void setOpenDialogHook(FileDialogHook hook);
    static void setSaveDialogHook(FileDialogHook hook);

signals:
    void titleChanged(const QString& title);

private:
    QString m_title;
    QString m_pathName; // the file it was saved to, empty until then
    int m_number = 0;   // the unit's number, 0 for a document made by title
};

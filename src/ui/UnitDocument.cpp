#include "ui/UnitDocument.h"

#include "ui/MessageBox.h"
#include "ui/TextViewer.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {
UnitDocument::FileDialogHook& openDialogHook() {
    static UnitDocument::FileDialogHook hook;
    return hook;
}
UnitDocument::FileDialogHook& saveDialogHook() {
    static UnitDocument::FileDialogHook hook;
    return hook;
}
} // namespace

UnitDocument::UnitDocument(const QString& title, QObject* parent)
    : QObject(parent), m_title(title) {}

UnitDocument::UnitDocument(int number, QObject* parent)
    : QObject(parent), m_title(unitTitle(number)), m_number(number) {}

QString UnitDocument::unitTitle(int number) {
    return tr("测定单元%1").arg(number);
}

void UnitDocument::retranslate() {
    if (m_number > 0 && m_pathName.isEmpty() && m_title != unitTitle(m_number))
        setTitle(unitTitle(m_number));
}

void UnitDocument::setTitle(const QString& title) {
    m_title = title;
    emit titleChanged(title);
}

void UnitDocument::onFileOpen(QWidget* owner) {
    QString chosen;
    if (openDialogHook()) {
        chosen = openDialogHook()(owner, QStringLiteral("*.txt"));
    } else {
        QFileDialog dialog(owner);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilters({tr("检测数据(*.txt)"), QStringLiteral("All Files (*.*)")});
        dialog.setDirectory(QDir::current());
        dialog.selectFile(QStringLiteral("*.txt"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // Reports written from now on go beside the chosen file, and the viewer
    // finds it by its bare name.
    QDir::setCurrent(file.absolutePath());
    showTextFile(owner, file.fileName(), TextEncoding::Gbk);
}

void UnitDocument::onFileSave(QWidget* owner) {
    // Once saved, the document saves to its file without asking again.
    QString chosen = m_pathName;
    if (chosen.isEmpty())
        chosen = saveDialogHook() ? saveDialogHook()(owner, m_title)
                                  : QFileDialog::getSaveFileName(owner, QString(), m_title);
    if (chosen.isEmpty())
        return;
    // The document has no content, so saving only ever creates an empty
    // file. A file with contents (a day's reports, say) is never emptied, and
    // nothing but a regular file is opened at all.
    const QFileInfo existing(chosen);
    const auto refuse = [&] {
        zelvWarning(
            owner,
            tr("文件“%1”已有内容，保存不会覆盖它。\n请另选一个文件名。").arg(existing.fileName()));
    };
    if (existing.exists() && (!existing.isFile() || existing.size() > 0))
        return refuse();
    QFile file(chosen);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        zelvWarning(owner, tr("保存文件出错!"));
        return;
    }
    const bool hasContents = file.size() > 0; // written by another program meanwhile
    file.close();
    if (hasContents)
        return refuse();
    m_pathName = QFileInfo(chosen).absoluteFilePath();
    setTitle(QFileInfo(chosen).fileName());
}

void UnitDocument::setOpenDialogHook(FileDialogHook hook) {
    openDialogHook() = std::move(hook);
}
void UnitDocument::setSaveDialogHook(FileDialogHook hook) {
    saveDialogHook() = std::move(hook);
}

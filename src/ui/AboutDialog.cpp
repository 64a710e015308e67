#include "ui/AboutDialog.h"

#include "ui/DialogUnits.h"
#include "ui/Icons.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("关于 QDV-2型自动粘度测定仪"));
    setWindowIcon(appIcon());
    setFont(dialogFont());
    const DialogUnits du(font());
    setFixedSize(du.pixelsX(235), du.pixelsY(71));

    // The icon keeps its own size, as icon pictures do, at its place.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("staticIcon"));
    icon->setPixmap(appIcon().pixmap(32, 32));
    icon->setGeometry(du.pixelsX(11), du.pixelsY(17), 32, 32);

    // A line longer than the box was drawn for (a translation) widens the
    // box by as much, the button moving with its right edge.
    int wider = 0;
    const auto text = [&](const char* name, const QString& line, int y, int cx) {
        auto* l = new QLabel(line, this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText); // shown as it stands, no mnemonics
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        du.place(l, 40, y, cx, 8);
        const int needed = l->sizeHint().width() - l->width();
        if (needed > 0)
            l->resize(l->sizeHint().width(), l->height());
        wider = std::max(wider, needed);
    };
    // Only what is true of this build: no contact lines that nobody answers.
    text("staticVersion", tr("QDV-2型自动粘度测定仪 %1 版").arg(ZELV_VERSION), 10, 131);
    text("staticCompany", tr("樾川仪器有限公司"), 25, 130);
    text("staticBuildDate", tr("构建日期：%1").arg(ZELV_BUILD_DATE), 40, 119);
    setFixedSize(width() + wider, height());

    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    du.place(ok, 178, 7, 50, 14);
    ok->move(ok->x() + wider, ok->y());
    connect(ok, &QPushButton::clicked, this, &AboutDialog::accept);
    ok->setFocus();
}

AboutDialog::~AboutDialog() = default;

// The program's two icons: 128 the application (main window, about box) and
// 129 a unit window.
#pragma once

#include <QIcon>

QIcon appIcon();
QIcon unitIcon();

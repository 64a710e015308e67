// The program's two icons: 128 the application (main window, about box) and
// 129 a unit window; and the toolbar's pictures for cut, copy and paste.
#pragma once

#include <QIcon>

QIcon appIcon();
QIcon unitIcon();

// Scissors, two sheets one over the other, a clipboard with a sheet on it.
QIcon cutIcon();
QIcon copyIcon();
QIcon pasteIcon();

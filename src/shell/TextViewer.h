// Starts the operator's text viewer on a file: detached, without a shell, the
// file name as its one argument. The viewer is ZELV_TEXT_VIEWER when set,
// else Notepad on Windows and xdg-open elsewhere. Nothing is reported when it
// cannot be started.
#pragma once

#include <QString>

void StartTextViewer(const QString& file);

// Requests from outside to end the program: a termination signal or Ctrl+C
// on Linux; Ctrl+C, Ctrl+Break, closing the console window, logging off or
// shutting down on Windows. Each reaches `handler`, queued to the thread of
// `context`, so the program ends in order: runs stopped, the instrument told.
//
// With `lastResortSeconds` > 0 the process ends by itself that long after the
// first request, should the orderly end never come. `hangUp` also takes
// SIGHUP (the terminal or the session went away) on Linux.
//
// One implementation per platform: EndRequests_unix.cpp, EndRequests_win.cpp.
#pragma once

#include <functional>

class QObject;

void onEndRequests(QObject* context, std::function<void()> handler, int lastResortSeconds = 0,
                   bool hangUp = false);

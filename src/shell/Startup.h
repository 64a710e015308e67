// The program's start-up and exit steps, in their order around the event loop:
// load the settings, make the main window (toolbar, status bar, link start),
// six unit windows, show maximised and tile; at exit, save the settings, also
// when the start-up failed.
#pragma once

#include <memory>

class CMainFrame;
class CZELVApp;

// Returns the main window, or nullptr when it could not be made (the port
// could not be opened); ExitInstance runs in either case.
std::unique_ptr<CMainFrame> InitInstance(CZELVApp& app);
void ExitInstance(CZELVApp& app);

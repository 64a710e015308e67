// The program's start-up and exit steps, in their order around the event loop:
// load the settings, make the main window (toolbar, status bar, link start),
// six unit windows, show maximised and tile; at exit, save the settings, also
// when the start-up failed.
//
// Ending from outside. SIGTERM, SIGINT and SIGHUP (where there are POSIX
// signals) and the end of the desktop session end the program as its Exit
// command would, whatever it is doing at the moment: every box and dialog
// still open is closed and no new one opens, the runs under way are stopped
// and recorded as stopped (nothing is asked), the main window closes, every
// event loop returns, and ExitInstance saves the settings as at a normal
// exit. The requests are taken from before the start-up on, so one that comes
// while the start-up is still under way (its port-failure box up, say) ends
// the program as well. Should the program still be running 3 s after a
// signal, the signal's last resort ends it without saving.
#pragma once

#include <QString>
#include <memory>

class MainWindow;
class StationSettings;
class QGuiApplication;

// Returns the main window, or nullptr when it could not be made (the port
// could not be opened); ExitInstance runs in either case. Once the results
// store has accounts, someone signs in before the window is shown; 退出 in
// the sign-in box ends the program as a request from outside would. A non-empty
// `traceFile` gets the protocol trace from the first poll on.
std::unique_ptr<MainWindow> initInstance(StationSettings& app, const QString& traceFile = {});
void exitInstance(StationSettings& app);

// Takes the requests to end from outside, from now on.
void endOnRequests(QGuiApplication& application);
// Ends the program the orderly way; the event loops return at once.
void requestEnd();
// True once the program is ending: the main loop is not to start.
bool endRequested();

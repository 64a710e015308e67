// What the screenshot tools share: waiting with the events served, and
// starting a test on a unit as the operator does (parameter dialog, OK).
#pragma once

#include <QString>

class UnitView;

// Serves the events for `ms` milliseconds.
void pause(int ms);

// Clicks the unit's start button and answers the parameter dialog with the
// tube and blank time.
void startUnit(UnitView* unit, const QString& tube, const QString& blank);

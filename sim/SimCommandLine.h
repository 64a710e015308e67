// The command line of qdv2-sim: where the line is and what the instrument
// is like. Kept out of main() so that the options are tested like the rest.
#pragma once

#include "SimSettings.h"

#include <QString>
#include <QStringList>

struct SimCommandLine {
    enum Outcome { Run, Help, Error };

    SimSettings m_settings;
    QString m_device; // empty: a new pseudo-terminal
    QString m_link;   // a symbolic link to the pty slave, made at start, removed at exit
    bool m_verbose = false;

    // Reads `arguments` (the program name first). Help and Error leave the
    // text to print in `text`.
    Outcome parse(const QStringList& arguments, QString& text);
};

// The socket under a PostgreSQL connection, so that a connection waiting on a
// server that no longer answers (frozen, or cut off without a reset) can be
// freed from another thread: the server enforces statement_timeout only
// while it runs, and libpq itself waits on a silent socket for ever.
#pragma once

#include <QVariant>
#include <QtGlobal>

// The socket of the PGconn* that Qt's PostgreSQL driver hands out as its
// handle, or -1.
qintptr postgresSocket(const QVariant& driverHandle);

// Shuts the socket down both ways: whoever waits on it gets an error at once.
// The descriptor stays open; its owner closes it as usual.
void abortConnection(qintptr socket);

// The Windows build has no PostgreSQL driver (the store is SQLite there), so
// there is never a socket to cut.
#include "core/results/PostgresSocket.h"

qintptr postgresSocket(const QVariant&) {
    return -1;
}

void abortConnection(qintptr) {}

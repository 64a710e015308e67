/*
 * Unwraps Qt's driver handle through libpq to a socket descriptor, which shutdown() then cuts
 * without closing it.
 */
#include "core/results/PostgresSocket.h"

#include <libpq-fe.h>
#include <sys/socket.h>

qintptr postgresSocket(const QVariant& driverHandle) {
    // Qt names the type by libpq's struct tag.
    if (!driverHandle.isValid() || (qstrcmp(driverHandle.typeName(), "pg_conn*") != 0 &&
                                    qstrcmp(driverHandle.typeName(), "PGconn*") != 0))
        return -1;
    // constData() points at the stored pointer, not at the connection, hence the extra
    // dereference.
    PGconn* connection = *static_cast<PGconn* const*>(driverHandle.constData());
    return connection ? PQsocket(connection) : -1;
}

void abortConnection(qintptr socket) {
    if (socket >= 0)
        ::shutdown(int(socket), SHUT_RDWR);
}

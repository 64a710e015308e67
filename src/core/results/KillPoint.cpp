/*
 * Ends the process at a chosen call of killPoint(): the target is read from the environment once,
 * on the first call, and later calls only compare and count.
 */
#include "core/results/KillPoint.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
struct Target {
    QByteArray point;
    long passing = 1;
    long passed = 0;
};

Target* target() {
    static Target* chosen = []() -> Target* {
        const QByteArray value = qgetenv("ZELV_TEST_KILL_AT");
        if (value.isEmpty())
            return nullptr;
        auto* t = new Target;
        const qsizetype colon = value.indexOf(':');
        t->point = colon < 0 ? value : value.left(colon);
        // Text that is no number reads as 0, which max() raises to 1, so "p:x" and "p:0" end at
        // the first passing, like "p".
        if (colon >= 0)
            t->passing = std::max(1L, std::strtol(value.mid(colon + 1).constData(), nullptr, 10));
        return t;
    }();
    return chosen;
}
} // namespace

void killPoint(const char* point) {
    Target* t = target();
    if (!t || t->point != point || ++t->passed < t->passing)
        return;
    std::_Exit(137);
}

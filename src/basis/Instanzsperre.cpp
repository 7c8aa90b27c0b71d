/*
 * Takes a per-user lock file named "orvenpos" in a runtime folder when constructed, and holds it
 * while the object lives. erhalten() reports whether this process won the lock.
 */
#include "basis/Instanzsperre.h"

#include <QDir>
#include <QStandardPaths>

namespace basis {

Instanzsperre::Instanzsperre(const QString& ordner) {
    QDir().mkpath(ordner);
    m_sperre = std::make_unique<QLockFile>(QDir(ordner).filePath(QStringLiteral("orvenpos")));
    m_sperre->setStaleLockTime(0); // only a dead owner makes a lock stale
    // A timeout of 0 means a lock held by a running process fails at once instead of waiting.
    m_erhalten = m_sperre->tryLock(0);
}

QString Instanzsperre::standardOrdner() {
    QString ordner = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (ordner.isEmpty()) ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty()) ordner = QDir::tempPath();
    return ordner;
}

} // namespace basis

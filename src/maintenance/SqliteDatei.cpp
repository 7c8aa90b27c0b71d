/*
 * Wraps a raw SQLite handle for file-level maintenance and adds free helpers that work on a
 * database file. SqliteDatei opens in one of three modes, turns every error into a Fehler carrying
 * the file name and the statement, and closes the handle on destruction; spalte and wert read the
 * first column of a query. integritaetPruefen and alleinstehendMachen each open their own
 * short-lived connection, the latter switching the file to rollback-journal mode to learn whether
 * it stands alone. The remaining helpers remove, detect or flush a file and its -wal, -shm and
 * -journal companions.
 */
#include "maintenance/SqliteDatei.h"
#include "basis/Fehler.h"

#include <QFile>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using basis::Fehler;

namespace maintenance {

SqliteDatei::SqliteDatei(const QString& datei, Modus modus) : m_datei(datei) {
    // With NOMUTEX the connection must not be used from two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (modus) {
    case Modus::Lesen:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Modus::Schreiben:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Modus::Anlegen:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(datei).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // When a handle came back despite the failure, its message is used; otherwise the numeric
        // code is reported. The handle is closed and nulled before the throw.
        const QString grund = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::number(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Fehler(QStringLiteral("Datenbank %1 kann nicht geöffnet werden: %2").arg(datei, grund));
    }
    // Error codes from this connection carry the extended bits from here on.
    sqlite3_extended_result_codes(m_db, 1);
    // Another register may hold the write lock for a moment while it completes a sale.
    sqlite3_busy_timeout(m_db, 10000);
}

SqliteDatei::~SqliteDatei() {
    // close_v2 defers the real close until any unfinalized statements are finalized.
    sqlite3_close_v2(m_db);
}

QString SqliteDatei::letzterFehler() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

void SqliteDatei::ausfuehren(const QString& sql) {
    char* fehler = nullptr;
    // sqlite3_exec runs each statement in the text in turn and stops at the first error.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &fehler) != SQLITE_OK) {
        // Exec's own message is preferred and must be released with sqlite3_free; the handle's
        // message is the fallback.
        const QString grund = QString::fromUtf8(fehler ? fehler : sqlite3_errmsg(m_db));
        sqlite3_free(fehler);
        throw Fehler(QStringLiteral("%1: %2 (%3)").arg(m_datei, grund, sql));
    }
}

QStringList SqliteDatei::spalte(const QString& sql) {
    sqlite3_stmt* st = nullptr;
    // Only the first statement of the text is prepared; anything after it is not run.
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw Fehler(QStringLiteral("%1: %2 (%3)").arg(m_datei, letzterFehler(), sql));
    QStringList werte;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        werte << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // After a successful prepare, the statement is finalized on both the success and the error
    // path before any throw.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw Fehler(QStringLiteral("%1: %2 (%3)").arg(m_datei, letzterFehler(), sql));
    return werte;
}

QString SqliteDatei::wert(const QString& sql) {
    const QStringList w = spalte(sql);
    // No rows give a null QString, which toInt reads as 0.
    return w.isEmpty() ? QString() : w.first();
}

QString integritaetPruefen(const QString& datei) {
    try {
        SqliteDatei db(datei, SqliteDatei::Modus::Lesen);
        // Reports at most 20 problems, one per row.
        const QStringList zeilen = db.spalte(QStringLiteral("PRAGMA integrity_check(20)"));
        // A healthy file answers with exactly one row, 'ok'.
        if (zeilen == QStringList{QStringLiteral("ok")}) return QStringLiteral("ok");
        return zeilen.isEmpty() ? QStringLiteral("keine Antwort") : zeilen.join(QStringLiteral("; "));
    } catch (const Fehler& f) {
        // An open or query failure is returned as its text, so callers treat anything other than
        // 'ok' as a failure.
        return f.text();
    }
}

Alleinstehend alleinstehendMachen(const QString& datei, QString* grund) {
    sqlite3* db = nullptr;
    // Opens read-write without CREATE: a missing file fails to open and ends as Unlesbar.
    int rc = sqlite3_open_v2(QFile::encodeName(datei).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QString modus;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                modus =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
                // A row counts as success; a step without a row keeps its code and ends as
                // Unlesbar.
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
    }
    // The message is read before closing, since the handle is gone afterwards.
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    // Masks off the extended bits so that busy and locked variants match their primary codes.
    const int basis = rc & 0xFF;
    if (rc == SQLITE_OK && modus == QLatin1String("delete") && !hatNebendateien(datei))
        return Alleinstehend::Ja;
    // The file opened but kept another mode or still has companions, or it was busy or locked:
    // somebody else still uses it.
    if (rc == SQLITE_OK || basis == SQLITE_BUSY || basis == SQLITE_LOCKED) {
        if (grund) *grund = QStringLiteral("Datenbank %1 wird noch benutzt").arg(datei);
        return Alleinstehend::Benutzt;
    }
    if (grund) *grund = QStringLiteral("Datenbank %1 ist nicht lesbar: %2").arg(datei, text);
    return Alleinstehend::Unlesbar;
}

void mitNebendateienEntfernen(const QString& datei) {
    // The empty ending removes the database file itself.
    for (const char* endung : {"", "-wal", "-shm", "-journal"})
        QFile::remove(datei + QLatin1String(endung));
}

bool hatNebendateien(const QString& datei) {
    for (const char* endung : {"-wal", "-shm", "-journal"})
        if (QFile::exists(datei + QLatin1String(endung))) return true;
    return false;
}

void aufPlatteSchreiben(const QString& pfad) {
    // A read-only open is enough for fsync and also works on a directory, which makes a rename in
    // it durable.
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace maintenance

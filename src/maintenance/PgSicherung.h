#pragma once
#include "maintenance/Ergebnis.h"

#include <QDateTime>
#include <QString>

namespace maintenance {

// Backup and restore of a main database on a PostgreSQL server, with the server's
// own tools: pg_dump writes its custom format ("pg_dump -Fc"), pg_restore reads it.
// The archives are named like the file backups, "ZumoVarelo<ddmmyyyyhhmm>.dump", and
// go into the same folders (sichern and wochentagsSicherung take a server address
// in place of a file and come here for the archive itself).
//
// The address is "postgresql://user:password@host:port/database"; a Unix socket
// folder as "?host=/folder". The password reaches the tools through PGPASSWORD in
// their own environment, never on a command line other users can read; they never
// ask for one (a missing password is a failure, not a prompt).

inline const QString kPgEndung = QStringLiteral(".dump");

// A "postgresql://" (or "postgres://") address rather than a file.
bool istServeradresse(const QString& datenbank);

// "ZumoVarelo" + local time as ddmmyyyyhhmm + ".dump".
QString pgArchivName(const QDateTime& zeitpunkt);
bool istPgArchivName(const QString& datei);

// A PostgreSQL program ("pg_dump", "pg_restore"): the newest version under
// /usr/lib/postgresql/<version>/bin (newer tools read and write for older servers),
// else the one on PATH; empty when there is none.
QString pgProgramm(const QString& name);

// Writes the database at `adresse` to `datei` as a custom-format archive and checks
// that pg_restore can read its table of contents. Throws basis::Fehler; a partial
// file is removed.
void pgArchivSchreiben(const QString& adresse, const QString& datei);

// Checks an archive without touching any database: pg_restore reads it, it holds
// the register's tables, and the schema version stored with it is not above
// `hoechsteVersion`. ok=false carries a German reason.
Ergebnis pgArchivPruefen(const QString& archiv, int hoechsteVersion);

// Restores the archive into the database at `adresse` (the register's own
// connection closed by the caller). Nothing changes unless the archive passes
// pgArchivPruefen; the current database is first kept as
// "ZumoVarelo_vor_Wiederherstellung_<ddmmyyyyhhmm>.dump" in `ablageordner`, then
// pg_restore replaces the archive's objects in one transaction: a failure leaves
// the database as it was. Ergebnis::datei names the kept archive.
Ergebnis pgWiederherstellen(const QString& archiv, const QString& adresse, int hoechsteVersion,
                            const QString& ablageordner, const QDateTime& zeitpunkt);

} // namespace maintenance

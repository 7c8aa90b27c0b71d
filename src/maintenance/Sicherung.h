#pragma once
#include "maintenance/Ergebnis.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace maintenance {

// Backups of the main database as a Cabinet archive "ZumoVarelo<ddmmyyyyhhmm>.cab"
// holding the one member "ZumoVareloS.db". The copy is taken through SQLite's
// online backup from its own read connection, so a register (this or another
// process) may go on completing sales meanwhile; the copy must pass
// integrity_check before it is packed. The temporary copy "ZumoVareloS.db" in
// the data folder is removed afterwards, a left-over one simply replaced.
// Archives appear in the target only complete (written under a hidden name, then renamed).
// A main database on a PostgreSQL server (`datenbank` its "postgresql://" address)
// goes through the same folders and rules as "ZumoVarelo<ddmmyyyyhhmm>.dump",
// written by the server's pg_dump (see PgSicherung.h).

// "ZumoVarelo" + local time as ddmmyyyyhhmm + ".cab".
QString archivName(const QDateTime& zeitpunkt);
// <datenordner>/Sicherungen/<Sonntag|Montag|...|Samstag> for the day's weekday.
QString wochentagsordner(const QString& datenordner, const QDate& tag);

// Backs `datenbank` up into `zielordner` (trimmed; empty: "Sicherungen" in the
// data folder; missing folders are created). An archive of the same name already
// there makes it fail, and the older archive stays.
Ergebnis sichern(const QString& datenbank, const QString& datenordner, const QString& zielordner,
                 const QDateTime& zeitpunkt);

// The backup at program end: a new archive in the weekday's folder replaces
// whatever files were there. The older files are removed only after the new
// archive is in place, so a failing backup keeps the previous one.
Ergebnis wochentagsSicherung(const QString& datenbank, const QString& datenordner,
                             const QDateTime& zeitpunkt);

// Deletes every plain file in `ordner` matching `muster` (e.g. "*.*" or "*"),
// making read-only files writable first; failures are ignored.
void dateienLoeschen(const QString& ordner, const QString& muster, const QString& ausser = QString());

} // namespace maintenance

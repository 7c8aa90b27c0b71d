#pragma once
#include "maintenance/Ergebnis.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace maintenance {

// Bringing a backup archive back as the main database.

// Tables an archive's database must hold to count as a register database.
QStringList pflichttabellen();

// Checks an archive without touching anything else: it opens as a cabinet, holds
// exactly one ".db" member, that member extracts completely, passes
// integrity_check, holds the register's tables, and its PRAGMA user_version is
// not above `hoechsteVersion` (the schema version this program understands).
// ok=false carries a German reason.
Ergebnis archivPruefen(const QString& archiv, int hoechsteVersion);

// Replaces `datenbank` with the archive's database. The caller has closed every
// connection to it first. Nothing changes unless the archive passes archivPruefen.
// The current database is kept beside it as "<stem>_vor_Wiederherstellung_<ddmmyyyyhhmm>.db"
// (its WAL folded in first; refused while another connection still has it open);
// the new file takes its place in one rename. Ergebnis::datei names the kept file
// (empty when there was no database before).
Ergebnis wiederherstellen(const QString& archiv, const QString& datenbank, int hoechsteVersion,
                          const QDateTime& zeitpunkt);

} // namespace maintenance

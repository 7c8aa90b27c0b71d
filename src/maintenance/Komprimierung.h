#pragma once
#include <QString>

namespace maintenance {

// Rebuilds "ZumoVarelo.db" in the data folder with our compaction program
// JETCOMP and swaps the result in; the previous file stays as "ZumoVareloOOO.db".
//
// The caller has closed every connection to the database and made a backup;
// it reconnects afterwards, also after a failure. The database is first put
// into rollback-journal mode (its WAL folded in), so no -wal file of the old
// database can ever be read as part of the new one; that step also refuses a
// database another process still has open.
//
// Throws basis::Fehler: "Fehler bei Datenbankreparatur:Fehlercode " + code when
// both runs fail; "Datenbank ZumoVarelo.db konnte nicht umbenannt werden!" and
// "Datenbank ZumoVareloR.db konnte nicht umbenannt werden!" for the two renames.
void datenbankKomprimieren(const QString& datenordner, const QString& passwort, const QString& jetcomp);

// The parameter text handed to JETCOMP (with "-v3 " in front on the first run).
QString jetcompParameter(const QString& datenordner, const QString& passwort, bool v3);

// Where the register finds JETCOMP: beside its own executable.
QString jetcompPfad();

} // namespace maintenance

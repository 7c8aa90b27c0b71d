#pragma once
#include <QString>
#include <QStringList>

struct sqlite3;

namespace maintenance {

// A plain SQLite connection on one file, for the file-level work of backup,
// restore and compaction, which needs the online backup API and full control
// over journal files (the Qt driver hides both). Errors throw basis::Fehler.
class SqliteDatei {
  public:
    enum class Modus { Lesen, Schreiben, Anlegen };
    SqliteDatei(const QString& datei, Modus modus);
    ~SqliteDatei();
    SqliteDatei(const SqliteDatei&) = delete;
    SqliteDatei& operator=(const SqliteDatei&) = delete;

    sqlite3* handle() const { return m_db; }
    void ausfuehren(const QString& sql);
    // First column of every row.
    QStringList spalte(const QString& sql);
    QString wert(const QString& sql);
    QString letzterFehler() const;

  private:
    sqlite3* m_db = nullptr;
    QString m_datei;
};

// "ok", or the first problems PRAGMA integrity_check reports (also when the file does not open).
QString integritaetPruefen(const QString& datei);

// Puts a database into rollback-journal mode: the WAL is checkpointed into the
// file and removed, so the file alone holds every committed row and may be
// renamed. Leaving WAL mode needs the only connection, so this also tells
// whether anybody else still has the file open.
enum class Alleinstehend { Ja, Benutzt, Unlesbar };
Alleinstehend alleinstehendMachen(const QString& datei, QString* grund);

// Removes the file with its -wal, -shm and -journal companions; errors ignored.
void mitNebendateienEntfernen(const QString& datei);
bool hatNebendateien(const QString& datei);

// Flushes a file or a folder entry to disk (after writes and renames); errors ignored.
void aufPlatteSchreiben(const QString& pfad);

} // namespace maintenance

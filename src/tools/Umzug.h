#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace umzug {

// What a move copied and compared, table by table.
struct Tabellenvergleich {
    QString tabelle;
    qint64 zeilenQuelle = 0, zeilenZiel = 0;
    // Sum of the table's amount columns, in cents, on each side.
    qint64 summeQuelle = 0, summeZiel = 0;
    bool gleich() const { return zeilenQuelle == zeilenZiel && summeQuelle == summeZiel; }
};

struct Ergebnis {
    QList<Tabellenvergleich> tabellen;
    QStringList hinweise; // tables or columns of the file the server's tables do not have
    bool ok() const;
};

// Copies the SQLite main database `datei` into the empty database at `adresse`
// ("postgresql://..."): the full schema, then every row, in one transaction that
// is committed only when row counts and amount sums of every table agree.
// Throws basis::Fehler with the reason when nothing was stored.
Ergebnis kopieren(const QString& datei, const QString& adresse,
                  const std::function<void(const QString&)>& fortschritt = {});

// The command: "umzug --nach postgresql://... [--von DATEI]"; without --von the
// register's own main database file. Returns the exit code; reports on stdout.
int befehl(const QStringList& argumente);

} // namespace umzug

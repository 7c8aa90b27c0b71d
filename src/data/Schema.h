#pragma once
#include "data/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace data {

class Verbindung;

struct Spalte {
    QString name;
    Spaltentyp typ;
    int laenge = 0;
    bool notNull = false;
    QString standard; // SQL literal of the default, empty for none
};

struct Tabelle {
    QString name;
    QList<Spalte> spalten;
    QString primaerschluessel; // column list, empty for none
};

namespace Schema {

// Version of the tables this program writes (SQLite keeps it as user_version,
// PostgreSQL in the settings table's comment; see SqlDialect::versionLesen).
// A database from a newer program is not opened for restores.
constexpr int kVersion = 1;

// Columns of a stored sale row, in table order (also the archive table's).
QList<Spalte> barverkaufSpalten();
QList<Tabelle> haupttabellen();
QList<Tabelle> lokaltabellen();
QString createTable(const Tabelle& t, const SqlDialect& d);

// Creates every table, index and reference row of an empty main database, in one transaction.
void hauptdatenbankAnlegen(Verbindung& v);
void lokaldatenbankAnlegen(Verbindung& v);
// True when the database holds none of our tables.
bool istLeer(Verbindung& v);

// Adds the upgrade columns a sale table of an older version lacks, in one
// transaction; returns the statements run.
QStringList aktualisieren(Verbindung& v);
// Adds the settings-row columns and the archive table; returns the statements run.
QStringList erweitern(Verbindung& v);

} // namespace Schema

} // namespace data

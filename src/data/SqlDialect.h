#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace data {

// Column kinds of the register's tables, named after the old Jet types.
enum class Spaltentyp { Int, SmallInt, Long, Float, Text, Memo, DatumZeit };

// The few places where the database servers differ.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;
    virtual QString name() const = 0;
    QString typ(Spaltentyp typ, int laenge) const;
    virtual QString datumZeitTyp() const = 0;
    // Statements that start a transaction which holds the write lock from its start:
    // whatever it numbers as max+1 no other register draws before it commits.
    virtual QStringList beginSchreibtransaktion() const = 0;
    // Case-insensitive LIKE (SQLite's LIKE already ignores case).
    virtual QString likeOhneGross() const { return QStringLiteral("like"); }
    // An integer key column numbered by the database itself.
    virtual QString zaehlerTyp() const = 0;
    // Version of the tables: SQLite's user_version; elsewhere a comment on the settings table.
    virtual int versionLesen(class Verbindung& v) const = 0;
    virtual QString versionSetzen(int version) const = 0;
    // Date-times are bound through here so that every row uses one format.
    virtual QVariant zeit(const QDateTime& t) const = 0;
    virtual QDateTime zeitLesen(const QVariant& v) const = 0;
    // Names the index a table is read by, after the table in "from"; empty where the server chooses well.
    virtual QString indexHinweis(const QString& index) const { Q_UNUSED(index); return {}; }
    // A value written into a statement as a constant, as the driver would bind it.
    virtual QString literal(const QVariant& wert) const;
    // True when two values differ, NULL counting as a value of its own.
    virtual QString verschieden(const QString& a, const QString& b) const = 0;
    // A table of this connection and transaction alone, gone at the latest when the transaction ends.
    virtual QString temporaereTabelle(const QString& name, const QString& spalten) const = 0;
    // Column names of a table, empty when it does not exist.
    virtual QStringList spalten(const QSqlDatabase& db, const QString& tabelle) const;

    // Creates the dialect for a driver name ("QSQLITE", "QPSQL").
    static std::unique_ptr<SqlDialect> fuer(const QString& treiber);
};

// The date-time stored for "no date" (the closing time of open rows).
QDateTime Nullzeit();

} // namespace data

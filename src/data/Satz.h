#pragma once
#include <QDateTime>
#include <QHash>
#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace data {

class Zeile;

// The column list of one table, with a by-name index.
class Tabellenschema {
public:
    Tabellenschema(const QString& name, const QStringList& spalten);
    const QString& name() const { return m_name; }
    const QStringList& spalten() const { return m_spalten; }
    int anzahl() const { return int(m_spalten.size()); }
    // Position of a column, ignoring case; -1 when the table has none of that name.
    int index(QAnyStringView spalte) const;
    // The same, but an unknown name is a programming error (throws).
    int pflicht(QAnyStringView spalte) const;

private:
    QString m_name;
    QStringList m_spalten;
    QHash<QString, int> m_index; // lower-case name → position
};

// The rows of stored sales (and of their archive): every column by name.
const Tabellenschema& BarverkaufSchema();

// One row of a table, column by column. Columns not set take the table's
// defaults when the row is written. The same type carries a sale row from the
// completion, a cancellation's copy and an archive move.
class Satz {
public:
    explicit Satz(const Tabellenschema& schema);
    // Every column the row shares with the schema, by name.
    static Satz aus(const Tabellenschema& schema, const Zeile& zeile);

    const Tabellenschema& schema() const { return *m_schema; }
    void setzen(int spalte, const QVariant& wert);
    void setzen(QAnyStringView spalte, const QVariant& wert) { setzen(m_schema->pflicht(spalte), wert); }
    const QVariant& wert(int spalte) const { return m_werte.at(spalte); }
    QVariant wert(QAnyStringView spalte) const { return m_werte.at(m_schema->pflicht(spalte)); }
    bool gesetzt(int spalte) const { return m_gesetzt.at(spalte); }
    // Which columns are set, as a key for caching the insert statement.
    const QByteArray& maske() const { return m_gesetzt; }

private:
    const Tabellenschema* m_schema;
    QVector<QVariant> m_werte;
    QByteArray m_gesetzt;
};

// Stamps a row with user (first 50 characters) and time.
void BenutzerStempeln(Satz& zeile, const QString& benutzer, const QDateTime& zeit);

} // namespace data

#pragma once
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace report {

// One table of values: column names and rows. The callers read their rows
// (from the database or elsewhere) and hand them over; the engine never
// touches a database. Column names are matched without regard to case.
class Daten {
public:
    Daten() = default;
    explicit Daten(const QStringList& spalten);

    // Appends a row; its size must match the columns (else basis::Fehler).
    void zeileAnhaengen(const QVector<QVariant>& werte);
    // Adds a column to every row (a computed field), filled by the function.
    template <class F> void spalteBerechnen(const QString& name, F wert) {
        m_spalten << name;
        for (int i = 0; i < m_zeilen.size(); ++i)
            m_zeilen[i] << wert(i);
    }

    const QStringList& spalten() const { return m_spalten; }
    int zeilen() const { return int(m_zeilen.size()); }
    bool leer() const { return m_zeilen.isEmpty(); }
    // -1 when there is no such column.
    int spalte(const QString& name) const;
    QVariant wert(int zeile, int spalte) const { return m_zeilen.at(zeile).at(spalte); }
    QVariant wert(int zeile, const QString& name) const;
    const QVector<QVariant>& zeile(int i) const { return m_zeilen.at(i); }

private:
    QStringList m_spalten;
    QVector<QVector<QVariant>> m_zeilen;
};

// Everything a report is filled with for one run. Values are bound as data:
// fields, parameters and texts are looked up by name while the layout is set.
struct Bindung {
    Daten daten;                        // main data set: one detail band per row
    QHash<QString, Daten> datenmengen;  // named data sets of sub-reports
    QHash<QString, QVariant> parameter; // named values shown by "feld" elements with "parameter"
    QHash<QString, QString> texte;      // replaces the text of a "text" element, by element name
    QHash<QString, QString> formate;    // replaces the display format of a field or sum, by element name
    QHash<QString, bool> sichtbar;      // shows or hides a region, by region name
    QHash<QString, QImage> bilder;      // images by name, for "bild" elements
};

} // namespace report

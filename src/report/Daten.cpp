/*
 * Holds a table of rows under named columns: each row is checked against the column count when
 * appended, and values are read by index or by column name.
 */
#include "report/Daten.h"

#include "basis/Fehler.h"

namespace report {

Daten::Daten(const QStringList& spalten) : m_spalten(spalten) {}

void Daten::zeileAnhaengen(const QVector<QVariant>& werte) {
    if (werte.size() != m_spalten.size())
        throw basis::Fehler(QStringLiteral("Datenzeile mit %1 Werten für %2 Spalten")
                                .arg(werte.size())
                                .arg(m_spalten.size()));
    m_zeilen << werte;
}

int Daten::spalte(const QString& name) const {
    for (int i = 0; i < m_spalten.size(); ++i)
        if (m_spalten.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Daten::wert(int zeile, const QString& name) const {
    const int s = spalte(name);
    return s < 0 ? QVariant() : m_zeilen.at(zeile).at(s);
}

} // namespace report

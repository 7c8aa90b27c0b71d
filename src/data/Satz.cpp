/*
 * Tabellenschema maps lower-cased column names to positions once, at construction. Satz holds one
 * value and one set flag per position and reaches named columns through that map. Satz::aus copies
 * a fetched Zeile by name and drops columns the schema lacks. BenutzerStempeln writes the two
 * stamp columns through pflicht, which throws for a schema without them.
 */
#include "data/Satz.h"

#include "basis/Fehler.h"
#include "data/Schema.h"
#include "data/Verbindung.h"

namespace data {

Tabellenschema::Tabellenschema(const QString& name, const QStringList& spalten) : m_name(name), m_spalten(spalten) {
    // Names that differ only in case collide in the map, and the last position wins.
    for (int i = 0; i < m_spalten.size(); ++i) m_index.insert(m_spalten.at(i).toLower(), i);
}

int Tabellenschema::index(QAnyStringView spalte) const { return m_index.value(spalte.toString().toLower(), -1); }

int Tabellenschema::pflicht(QAnyStringView spalte) const {
    const int i = index(spalte);
    if (i < 0) throw basis::Fehler(QStringLiteral("Unbekannte Spalte %1 in %2").arg(spalte.toString(), m_name));
    return i;
}

const Tabellenschema& BarverkaufSchema() {
    // Built once, on the first call, from Schema::barverkaufSpalten.
    static const Tabellenschema schema = [] {
        QStringList namen;
        for (const Spalte& s : Schema::barverkaufSpalten()) namen << s.name;
        return Tabellenschema(QStringLiteral("Barverkaeufe"), namen);
    }();
    return schema;
}

// Keeps a pointer to the schema, so the schema must outlive the row.
Satz::Satz(const Tabellenschema& schema)
    : m_schema(&schema), m_werte(schema.anzahl()), m_gesetzt(schema.anzahl(), '\0') {}

Satz Satz::aus(const Tabellenschema& schema, const Zeile& zeile) {
    Satz s(schema);
    const QStringList& spalten = zeile.spalten();
    for (int i = 0; i < spalten.size(); ++i) {
        const int ziel = schema.index(spalten.at(i));
        if (ziel >= 0) s.setzen(ziel, zeile[i]);
    }
    return s;
}

void Satz::setzen(int spalte, const QVariant& wert) {
    m_werte[spalte] = wert;
    m_gesetzt[spalte] = '\1';
}

void BenutzerStempeln(Satz& zeile, const QString& benutzer, const QDateTime& zeit) {
    zeile.setzen(u"Benutzer", benutzer.left(50));
    zeile.setzen(u"Benutzerdatum", zeit);
}

} // namespace data

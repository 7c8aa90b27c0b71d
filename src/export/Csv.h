#pragma once
#include "basis/Geld.h"

#include <QList>
#include <QString>
#include <QStringList>

// Semicolon-separated files as the tax authorities' tools read them: a field
// holding ";", a quote or a line break is quoted, quotes doubled.
namespace exporte::csv {

QString feld(const QString& text);
QString zeile(const QStringList& felder);
// An amount with a point and `stellen` decimals (2, 3 or 5), a leading minus when negative.
QString zahl(qint64 wert, int skala, int stellen);
inline QString betrag(basis::Geld g, int stellen = 2) {
    return zahl(g.wert(), 2, stellen);
}

// Reads such a file back: the rows (header first), fields unquoted. Empty when unreadable.
QList<QStringList> lesen(const QString& datei);
// Cents from a written amount ("-12.50", "3.00000"); false when it is not one.
bool cent(const QString& text, qint64& wert);

} // namespace exporte::csv

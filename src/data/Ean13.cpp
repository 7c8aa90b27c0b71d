/*
 * Checks that the input is exactly twelve ASCII digits and computes their EAN-13 check digit;
 * Ean13 appends that digit.
 */
#include "data/Ean13.h"

#include "basis/Fehler.h"

namespace data {

int Ean13Pruefziffer(const QString& zwoelf) {
    bool ziffern = zwoelf.size() == 12;
    for (const QChar c : zwoelf)
        ziffern = ziffern && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ziffern)
        throw basis::Fehler(QStringLiteral("\"%1\" ist keine gültige Zahl für eine EAN-13 Prüfziffer "
                                           "(zwölf Ziffern erwartet)")
                                .arg(zwoelf));
    int summe = 0;
    for (int i = 0; i < 12; ++i)
        summe += zwoelf.at(i).digitValue() * (i % 2 ? 3 : 1);
    return (10 - summe % 10) % 10;
}

QString Ean13(const QString& zwoelf) {
    return zwoelf + QString::number(Ean13Pruefziffer(zwoelf));
}

} // namespace data

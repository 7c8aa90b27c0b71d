#pragma once
#include <QString>
#include <QStringList>

namespace basis {

class Einstellungen;

// The shop's own data that receipts, closing reports and the tax-audit export
// print. A new installation carries placeholders ("Company", "Your Streetname",
// ...) until the owner enters the shop's data; printing them must never pass
// unnoticed.

// The placeholder a new installation has in a settings field ("ed_firma.Text" → "Company").
QString Platzhalter(const QString& schluessel);

// The fields among name, street, town and telephone line that are empty or
// still the placeholder of a new installation, by their German names
// ("Firma", "Straße", "Ort", "Telefon"); empty when the data are there. An
// empty telephone line is no gap (a shop may print none), its placeholder is.
QStringList FirmendatenFehlend(const QString& firma, const QString& strasse, const QString& ort,
                               const QString& telefon);
QStringList FirmendatenFehlend(const Einstellungen& e);
inline bool FirmendatenFehlen(const Einstellungen& e) {
    return !FirmendatenFehlend(e).isEmpty();
}

// "Firmendaten fehlen: bitte unter Einstellungen ... eintragen (Firma, Straße)."; empty when nothing is missing.
QString FirmendatenHinweis(const QStringList& fehlend);
inline QString FirmendatenHinweis(const Einstellungen& e) {
    return FirmendatenHinweis(FirmendatenFehlend(e));
}

} // namespace basis

/*
 * Detects shop data that are still blank or equal to the design defaults of the settings, and
 * turns the list of gaps into a message for the user.
 */
#include "basis/Firmendaten.h"

#include "basis/Einstellungen.h"

namespace basis {

namespace {
bool leerOderPlatzhalter(const QString& wert, const char* schluessel) {
    const QString t = wert.trimmed();
    // Trimming makes "  Company " count as the placeholder too.
    return t.isEmpty() || t == Platzhalter(QLatin1String(schluessel));
}
} // namespace

// Linear search over the catalogue; a key it does not contain gives an empty string.
QString Platzhalter(const QString& schluessel) {
    // The placeholders are the design defaults of the settings: one place defines them.
    for (const Einstellungen::Eintrag& e : Einstellungen::eintraege())
        if (e.schluessel == schluessel) return e.standard.toString();
    return {};
}

QStringList FirmendatenFehlend(const QString& firma, const QString& strasse, const QString& ort,
                               const QString& telefon) {
    QStringList fehlend;
    if (leerOderPlatzhalter(firma, "ed_firma.Text")) fehlend << QStringLiteral("Firma");
    if (leerOderPlatzhalter(strasse, "ed_strasse.Text")) fehlend << QStringLiteral("Straße");
    if (leerOderPlatzhalter(ort, "ed_ort.Text")) fehlend << QStringLiteral("Ort");
    // Only the placeholder counts here, compared after trimming the input.
    if (telefon.trimmed() == Platzhalter(QStringLiteral("ed_telefon.Text"))) fehlend << QStringLiteral("Telefon");
    return fehlend;
}

QStringList FirmendatenFehlend(const Einstellungen& e) {
    // Reads the four texts through Einstellungen::text, which throws for unknown keys; all four
    // are in the catalogue.
    return FirmendatenFehlend(e.text(QStringLiteral("ed_firma.Text")), e.text(QStringLiteral("ed_strasse.Text")),
                              e.text(QStringLiteral("ed_ort.Text")), e.text(QStringLiteral("ed_telefon.Text")));
}

QString FirmendatenHinweis(const QStringList& fehlend) {
    // Example: {"Firma", "Ort"} ends the message in "(Firma, Ort).".
    if (fehlend.isEmpty()) return {};
    return QStringLiteral("Firmendaten fehlen: bitte unter Einstellungen „BON-Drucker“ (Verwaltungsansicht) "
                          "eintragen (%1).")
        .arg(fehlend.join(QStringLiteral(", ")));
}

} // namespace basis

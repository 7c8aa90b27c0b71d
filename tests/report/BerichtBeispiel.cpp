/*
 * Builds the sample receipt data for the tests: the path of the receipt layout and a
 * report::Bindung with one main-table row per position, a payment table, tax and change parameters
 * and the shop's header texts. Amounts are computed in whole cents and passed through
 * report::cent. Totals, tax and change therefore stay exact integers until they are formatted.
 */
#include "BerichtBeispiel.h"

#include "report/Format.h"

#include <QDateTime>

namespace beispiel {

QString layoutDatei() {
    // The path is built by literal concatenation with ORVENPOS_SOURCE_DIR, so it points into the
    // source tree.
    return QStringLiteral(ORVENPOS_SOURCE_DIR "/tests/report/daten/beispiel_bon.json");
}

report::Bindung bon(int positionen) {
    using report::cent;
    report::Bindung b;
    b.daten = report::Daten({"Barverkauf_nr", "Erfassung", "Name_AR", "Menge", "Betrag", "Rabatt",
                             "Zusatztext1", "BelegText", "ZahlungsartText", "Name_KU", "NettoABetrag",
                             "NettoBBetrag", "MWSTABetrag", "MWSTBBetrag", "BarBetragGesamt", "KassenText"});
    const QDateTime erfassung(QDate(2024, 3, 5), QTime(14, 7, 9));
    qint64 gesamt = 0;
    QVector<qint64> betraege;
    for (int i = 1; i <= positionen; ++i) {
        // Position amounts in cents: for five positions they are 195, 390, 450, 645 and 840,
        // summing to 2520, which the tests expect as € 25,20.
        const qint64 c = 150 * i + (i % 3) * 45;
        betraege << c;
        gesamt += c;
    }
    for (int i = 1; i <= positionen; ++i) {
        QString name = QStringLiteral("Artikel %1").arg(i);
        if (i == 4) name = QStringLiteral("Sehr langer Artikelname mit Größenangabe XXL");
        b.daten.zeileAnhaengen(
            {4711, erfassung, name, double(i % 4 + 1), cent(betraege[i - 1]), i == 2 ? 10.0 : 0.0,
             i == 3 ? QStringLiteral("ohne Zwiebeln") : QStringLiteral("  "),
             QStringLiteral("Beleg Nr.: 4711"), QStringLiteral("BARZAHLUNG"), QStringLiteral("Max Kunde"),
             cent(gesamt * 100 / 120), 0.0, cent(gesamt - gesamt * 100 / 120), 0.0, cent(gesamt),
             QStringLiteral("Kasse Nr.: 1")});
    }
    b.datenmengen.insert(QStringLiteral("Zahlungen"), report::Daten({"Barverkauf_nr", "Art", "Betrag"}));
    b.datenmengen[QStringLiteral("Zahlungen")].zeileAnhaengen(
        {4711, QStringLiteral("Bar"), cent(gesamt + 500 - gesamt % 500)});
    b.datenmengen[QStringLiteral("Zahlungen")].zeileAnhaengen({4712, QStringLiteral("Fremder Beleg"), 1.0});
    b.parameter.insert(QStringLiteral("NettoA"), cent(gesamt * 100 / 120));
    b.parameter.insert(QStringLiteral("MWST_A"), 20.0);
    b.parameter.insert(QStringLiteral("NettoB"), 0.0);
    b.parameter.insert(QStringLiteral("MWST_B"), 10.0);
    b.parameter.insert(QStringLiteral("Rueckgeld"), cent(500 - gesamt % 500));
    b.texte.insert(QStringLiteral("lbl_firma_p_e"), QStringLiteral("Zum Goldenen Löwen"));
    b.texte.insert(QStringLiteral("lbl_strasse_p_e"), QStringLiteral("Hauptstraße 1"));
    b.texte.insert(QStringLiteral("lbl_ort_p_e"), QStringLiteral("1010 Wien"));
    return b;
}

} // namespace beispiel

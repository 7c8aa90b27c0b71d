#include "demoverkaeufe.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDateTime>
#include <QStringList>
#include <random>

using namespace basis;

namespace {
// Receipts of days gone by were printed back then.
struct Gedruckt : kasse::Belegdrucker {
    void drucken(const kasse::Beleg&) override {}
};
} // namespace

int DemoverkaeufeAnlegen(const QString& ordner, const QString& ini, int anzahl, int tage) {
    shell::Kasse kasse(ordner, ini);
    // Closing the core saves the information text: it must be the shop's.
    kasse.informationstextLaden();
    const shell::Startergebnis offen = kasse.datenbankenOeffnen(std::nullopt);
    if (!offen.weiter()) throw Fehler(offen.meldung + QLatin1Char(' ') + offen.fehler);
    const shell::Startergebnis start = kasse.startAbschliessen();
    if (!start.weiter()) throw Fehler(start.meldung);
    data::Verbindung& db = kasse.datenbank().haupt();
    if (db.wert(QStringLiteral("select count(*) from Barverkaeufe")).toInt() > 0) return 0;

    QStringList codes;
    for (const data::Zeile& z : db.lesen(QStringLiteral(
             "select EANCode from Artikelstamm where EANCode is not null and EANCode <> '' order by Artikel")))
        codes << z[0].toString();
    if (codes.isEmpty()) throw Fehler(QStringLiteral("Keine Artikel mit Barcode für Demo-Verkäufe."));

    // Sales of days gone by: no receipt to print, no drawer to open.
    Gedruckt gedruckt;
    kasse::Abschlussports ports = kasse.abschluss().ports();
    ports.drucker = &gedruckt;
    ports.lade = nullptr;
    kasse.abschluss().portsSetzen(ports);
    // No cash book to book into yet: the demo days do without (the setting stays as it was).
    Einstellungen& e = kasse.einstellungen();
    const bool kassenbuch = e.an(QStringLiteral("sw_kassenbuch.StateOn"));
    if (!ports.kassenbuch) e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
    const bool karten = !kasse.einstellungen().an(QStringLiteral("sw_terminal_zvt.StateOn"));

    std::mt19937 zufall(20261212);
    std::uniform_int_distribution<int> positionen(1, 4), artikel(0, int(codes.size()) - 1), art(0, 99),
        sekunden(0, 540);
    kasse::Verkauf& v = kasse.verkauf();
    v.laden();
    const QDate heute = QDate::currentDate();
    int gemacht = 0;
    for (int tag = 0; tag < tage; ++tag) {
        const QDate datum = heute.addDays(tag - tage);
        const int heuteZuMachen = anzahl / tage + (tag < anzahl % tage ? 1 : 0);
        // Opening hours 9 to 18, the sales in order through the day.
        QList<int> zeiten;
        for (int i = 0; i < heuteZuMachen; ++i) zeiten << 9 * 3600 + sekunden(zufall) * 60 + int(zufall() % 60);
        std::sort(zeiten.begin(), zeiten.end());
        for (int sekunde : std::as_const(zeiten)) {
            v.NeuerVerkauf();
            for (int p = positionen(zufall); p > 0; --p) v.BarcodeEingeben(codes.at(artikel(zufall)));
            const int w = art(zufall);
            const kasse::Zahlknopf knopf = w < 4                ? kasse::Zahlknopf::Gutschrift
                                           : w < 22 && karten   ? kasse::Zahlknopf::Bankomat
                                           : w < 35 && karten   ? kasse::Zahlknopf::Kreditkarte
                                                                : kasse::Zahlknopf::Bargeld;
            const kasse::Beleg b = kasse.abschliessen(knopf);
            const QDateTime zeit(datum, QTime(0, 0).addSecs(sekunde));
            db.ausfuehren(QStringLiteral("update Barverkaeufe set Erfassung = ?, Benutzerdatum = ? where Firma = ? and "
                                         "Periode_bv = ? and Barverkauf_nr = ?"),
                          {zeit, zeit, b.firma, b.periode, b.nummer});
            ++gemacht;
        }
        const closing::Tagesabrechnung::Lauf l = kasse.kasseAbrechnen(QDateTime(datum, QTime(18, 30)));
        if (!l.fehler.isEmpty()) throw Fehler(l.fehler);
    }
    v.NeuerVerkauf();
    kasse.abschluss().portsSetzen(kasse::Abschlussports{});
    e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), kassenbuch);
    return gemacht;
}

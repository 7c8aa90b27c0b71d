#include "tools/Demoverkaeufe.h"

#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Firmendaten.h"
#include "closing/Kassenbuch.h"
#include "closing/Storno.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Belegsignatur.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Abschluss.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"
#include "shell/Einrichtung.h"
#include "shell/Kasse.h"
#include "shell/Startregeln.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

namespace demo {

bool FirmendatenEintragen(basis::Einstellungen& e, bool oesterreich) {
    if (!basis::FirmendatenFehlen(e)) return false;
    using shell::Einrichtung::Land;
    struct Firma {
        const char *strasse, *plz, *ort, *telefon, *steuernummer, *uid;
        Land land;
    };
    const Firma de{"Marktplatz 3", "93047",       "Regensburg",     "0941 123456",
                   "12/345/67890", "DE123456789", Land::Deutschland};
    const Firma at{"Hauptplatz 3", "8010", "Graz", "0316 123456", "12 345/6789", "ATU12345678", Land::Oesterreich};
    const Firma& f = oesterreich ? at : de;
    e.setzen(QStringLiteral("ed_firma.Text"), QStringLiteral("Kunsthandwerk am Markt"));
    e.setzen(QStringLiteral("ed_strasse.Text"), QString::fromUtf8(f.strasse));
    e.setzen(QStringLiteral("ed_plz.Text"), QString::fromUtf8(f.plz));
    e.setzen(QStringLiteral("ed_ort.Text"),
             QStringLiteral("%1 %2").arg(QString::fromUtf8(f.plz), QString::fromUtf8(f.ort)));
    e.setzen(QStringLiteral("ed_telefon.Text"), QStringLiteral("Tel.: ") + QString::fromUtf8(f.telefon));
    e.setzen(QStringLiteral("ed_steuernummer.Text"), QString::fromUtf8(f.steuernummer));
    e.setzen(QStringLiteral("ed_uidnummer.Text"), QString::fromUtf8(f.uid));
    e.setzen(QStringLiteral("ed_firmennummer.Text"),
             shell::Einrichtung::Steuerzeile(f.land, QString::fromUtf8(f.steuernummer), QString::fromUtf8(f.uid)));
    e.setzen(QStringLiteral("cb_land.ItemIndex"), int(f.land));
    return true;
}

void OesterreichEinschalten(shell::Kasse& kasse) {
    basis::Einstellungen& e = kasse.einstellungen();
    e.setzen(QStringLiteral("sw_rksv2017.StateOn"), true);
    e.setzen(QStringLiteral("sw_kassensichv.StateOn"), false);
    const char* saetze[][2] = {
        {"ed_mwst_a.Text", "20"}, {"ed_mwst_b.Text", "10"}, {"ed_mwst_c.Text", "13"}, {"ed_mwst_d.Text", "0"}};
    for (const auto& s : saetze)
        e.setzen(QLatin1String(s[0]), QLatin1String(s[1]));
}

void DeutschlandEinschalten(shell::Kasse& kasse, const QString& datenordner) {
    const QString geraet = QDir(datenordner).filePath(QStringLiteral("TSE"));
    QDir().mkpath(geraet);
    QFile marker(QDir(geraet).filePath(QStringLiteral("TSE_COMM.DAT")));
    if (!marker.exists() && !marker.open(QIODevice::WriteOnly))
        throw basis::Fehler(QStringLiteral("TSE-Ordner kann nicht angelegt werden: ") + geraet);
    basis::Einstellungen& e = kasse.einstellungen();
    e.setzen(QStringLiteral("sw_rksv2017.StateOn"), false); // the two regimes exclude each other
    e.setzen(QStringLiteral("sw_kassensichv.StateOn"), true);
    e.setzen(QStringLiteral("ed_laufwerk.Text"), geraet);
    // The tax-audit export names the shop by its tax number.
    if (e.text(QStringLiteral("ed_firmennummer.Text")).trimmed().isEmpty())
        e.setzen(QStringLiteral("ed_firmennummer.Text"), QStringLiteral("12/345/67890"));
    std::printf("Deutscher Modus: TSE in %s\n", qPrintable(geraet));
}

bool StartbelegFallsNoetig(shell::Kasse& kasse) {
    if (kasse.fiskal().modus() != kasse::Fiskalmodus::Oesterreich) return false;
    const QString id = kasse.einstellungen().text(QStringLiteral("ed_kassenID.Text")).trimmed();
    if (rksv::VorherigenBelegLesen(kasse.datenbank().haupt(), id).signiert()) return false;
    rksv::Sonderbelege& s = kasse.rksv().sonderbelege();
    s.kassenIdPruefen();
    s.erstellen(rksv::Nullbelegart::Start);
    return true;
}

namespace {

// Sales, payment-type changes and cancellations as a day at the counter has
// them; `schritt` runs after each thing the register stored.
void tagMachen(shell::Kasse& kasse, int anzahl, const std::function<void()>& schritt) {
    // Articles with a price; the special receipts' articles have none.
    QList<kasse::TArtikelDatenX> artikel;
    for (const data::Zeile& z :
         kasse.datenbank().haupt().lesen(QStringLiteral("select Artikel, Name_AR, Einheit, Preis1 from "
                                                        "Artikelstamm where Preis1 > 0 order by Artikel"))) {
        kasse::TArtikelDatenX a;
        a.Artikel = z[0].toString();
        a.Name = z[1].toString();
        a.Einheit = z[2].toString();
        a.Artikelpreis_1 = z[3].toDouble();
        artikel << a;
    }
    if (artikel.isEmpty()) throw basis::Fehler(QStringLiteral("Keine Artikel mit Preis für Demo-Verkäufe"));

    QRandomGenerator* zufall = QRandomGenerator::global();
    const bool terminal = kasse.einstellungen().an(QStringLiteral("sw_terminal_zvt.StateOn"));
    const basis::TMwStSaetze saetze = kasse.einstellungen().MwStSaetzeLesen();
    const bool kassenbuch = kasse.einstellungen().an(QStringLiteral("sw_kassenbuch.StateOn"));
    // The day starts with change in the drawer.
    if (anzahl > 0 && kassenbuch)
        kasse.kassenbuch().einlage(QStringLiteral("1"), QStringLiteral("Anfangsbestand"), basis::Geld::roh(20000),
                                   saetze.D),
            schritt();
    kasse::Verkauf& v = kasse.verkauf();
    QList<kasse::Beleg> belege;
    for (int i = 0; i < anzahl; ++i) {
        v.NeuerVerkauf();
        const int posten = 1 + int(zufall->bounded(5));
        for (int p = 0; p < posten; ++p) {
            v.ArtikelHinzufuegen(artikel.at(int(zufall->bounded(qsizetype(artikel.size())))));
            // Now and then more than one piece, typed on the keypad as a cashier does.
            if (const int menge = 1 + int(zufall->bounded(3)); menge > 1) {
                v.tasteDruecken(kasse::Taste::Loeschen);
                v.tasteDruecken(menge);
                v.tasteDruecken(kasse::Taste::Menge);
            }
        }
        // Mostly cash, some card payments (only without a terminal to ask), a few credit notes.
        const quint32 w = zufall->bounded(10);
        const kasse::Zahlknopf knopf = w == 0               ? kasse::Zahlknopf::Gutschrift
                                       : w < 4 && !terminal ? kasse::Zahlknopf::Kreditkarte
                                                            : kasse::Zahlknopf::Bargeld;
        belege << kasse.abschliessen(knopf);
        schritt();
    }
    if (anzahl < 3) return;

    // A few receipts get another payment type, a few are cancelled (never one twice).
    for (qsizetype i = belege.size() - 1; i > 0; --i)
        belege.swapItemsAt(i, qsizetype(zufall->bounded(quint32(i + 1))));
    const int jeArt = std::max(1, anzahl / 10);
    for (int i = 0; i < jeArt; ++i) {
        const kasse::Beleg& b = belege.at(i);
        kasse.zahlungsartAendern(b.firma, b.periode, b.nummer, b.zahlungsart == 0 ? 1 : 0);
        schritt();
    }
    for (int i = jeArt; i < 2 * jeArt && i < belege.size(); ++i) {
        const kasse::Beleg& b = belege.at(i);
        kasse.storno().stornieren(b.firma, b.periode, b.nummer, QDateTime::currentDateTime());
        schritt();
    }
    // Money to the bank at the end of the day.
    if (kassenbuch)
        kasse.kassenbuch().entnahme(QStringLiteral("2"), QStringLiteral("Geldtransit"), basis::Geld::roh(10000),
                                    saetze.D),
            schritt();
}

// Receipts of days gone by were printed back then.
struct SchonGedruckt : kasse::Belegdrucker {
    void drucken(const kasse::Beleg&) override {}
};

// Moves what the register stored today (sale rows, cash-book entries) to `zeit`.
void zurueckdatieren(shell::Kasse& kasse, const QDateTime& zeit) {
    data::Verbindung& db = kasse.datenbank().haupt();
    const QVariant heute = kasse.datenbank().dialekt().zeit(QDateTime(QDate::currentDate(), QTime(0, 0)));
    const QVariant z = kasse.datenbank().dialekt().zeit(zeit);
    db.ausfuehren(QStringLiteral("update Barverkaeufe set Erfassung = ?, Benutzerdatum = ? where Erfassung >= ?"),
                  {z, z, heute});
    db.ausfuehren(QStringLiteral("update Kassenbuch set Datum = ? where Datum >= ?"), {z, heute});
}

} // namespace

void VerkaeufeAbschliessen(shell::Kasse& kasse, int anzahl) {
    tagMachen(kasse, anzahl, [] {});
}

int TageAbschliessen(shell::Kasse& kasse, int anzahl, int tage) {
    if (tage <= 0 || anzahl <= 0) return 0;
    // Once for a data folder: a shop with sales keeps them.
    if (kasse.datenbank().haupt().wert(QStringLiteral("select count(*) from Barverkaeufe")).toInt() > 0) {
        std::printf("Demo-Verkäufe vergangener Tage bereits vorhanden\n");
        return 0;
    }
    // Signed receipts keep the time they were signed at: no sale can be dated back.
    if (kasse.fiskal().modus() != kasse::Fiskalmodus::Keiner)
        throw basis::Fehler(QStringLiteral("Vergangene Tage nur ohne Fiskalmodus: keine Demo-Verkäufe gemacht"));
    SchonGedruckt gedruckt;
    const kasse::Abschlussports vorher = kasse.abschluss().ports();
    kasse::Abschlussports ports = vorher;
    ports.drucker = &gedruckt;
    ports.lade = nullptr;
    kasse.abschluss().portsSetzen(ports);
    const QDate heute = QDate::currentDate();
    int gemacht = 0;
    for (int tag = 0; tag < tage; ++tag) {
        const QDate datum = heute.addDays(tag - tage);
        const int n = anzahl / tage + (tag < anzahl % tage ? 1 : 0);
        // Opening hours 9 to 18: each stored step a little later than the one before.
        const int schritte = n + 2 + 2 * std::max(1, n / 10);
        int s = 0;
        tagMachen(kasse, n, [&] {
            zurueckdatieren(kasse, QDateTime(datum, QTime(9, 0)).addSecs(qint64(++s) * 9 * 3600 / (schritte + 1)));
        });
        gemacht += n;
        const closing::Tagesabrechnung::Lauf l = kasse.kasseAbrechnen(QDateTime(datum, QTime(18, 30)));
        if (!l.fehler.isEmpty()) throw basis::Fehler(l.fehler);
    }
    kasse.verkauf().NeuerVerkauf();
    kasse.abschluss().portsSetzen(vorher);
    return gemacht;
}

Auftrag AuftragLesen(const QStringList& argumente) {
    Auftrag a;
    a.oesterreich = argumente.contains(QStringLiteral("--at"));
    a.deutschland = argumente.contains(QStringLiteral("--de"));
    a.abrechnen = argumente.contains(QStringLiteral("--abrechnen"));
    a.offen = argumente.contains(QStringLiteral("--offen"));
    if (a.oesterreich && a.deutschland) {
        a.gueltig = false;
        std::fprintf(stderr, "--at und --de schließen einander aus\n");
    }
    if (const qsizetype i = argumente.indexOf(QStringLiteral("--verkaeufe")); i >= 0) {
        a.verkaeufe = argumente.value(i + 1).toInt(&a.gueltig);
        if (!a.gueltig || a.verkaeufe < 0) {
            a.gueltig = false;
            std::fprintf(stderr, "--verkaeufe erwartet eine Anzahl\n");
        }
    }
    if (const qsizetype i = argumente.indexOf(QStringLiteral("--tage")); i >= 0 && a.gueltig) {
        a.tage = argumente.value(i + 1).toInt(&a.gueltig);
        if (!a.gueltig || a.tage < 0) {
            a.gueltig = false;
            std::fprintf(stderr, "--tage erwartet eine Anzahl\n");
        }
    }
    return a;
}

namespace {
void starten(shell::Kasse& kasse) {
    // Closing the core saves the information text: it must be the shop's.
    kasse.informationstextLaden();
    shell::Startergebnis s = kasse.datenbankenOeffnen(std::nullopt);
    if (s.weiter()) s = kasse.startAbschliessen();
    for (const QString& h : s.hinweise)
        std::fprintf(stderr, "%s\n", qPrintable(h));
    if (!s.weiter()) throw basis::Fehler(s.meldung + (s.fehler.isEmpty() ? QString() : QStringLiteral(" ") + s.fehler));
}
} // namespace

void KasseBetreiben(const QString& datenordner, const Auftrag& auftrag) {
    if (!auftrag.oesterreich && !auftrag.deutschland && auftrag.verkaeufe == 0 && !auftrag.abrechnen && !auftrag.offen)
        return;
    // The register's core as the program starts it, on the same settings.
    QDir().mkpath(basis::Datenordner::konfigurationsordner());
    const QString ini = QDir(basis::Datenordner::konfigurationsordner()).filePath(QStringLiteral("orvenpos.ini"));
    const bool vergangen = auftrag.tage > 0 && auftrag.verkaeufe > 0;
    if (vergangen) {
        // The days gone by first, as the shop ran before a fiscal mode was switched on.
        shell::Kasse kasse(datenordner, ini);
        starten(kasse);
        if (const int n = TageAbschliessen(kasse, auftrag.verkaeufe, auftrag.tage); n > 0)
            std::printf("%d Demo-Verkäufe über %d Tage, jeder Tag abgerechnet\n", n, auftrag.tage);
        kasse.schliessen();
        if (!auftrag.oesterreich && !auftrag.deutschland) return;
    }
    shell::Kasse kasse(datenordner, ini);
    if (auftrag.oesterreich) OesterreichEinschalten(kasse);
    if (auftrag.deutschland) {
        DeutschlandEinschalten(kasse, datenordner);
        // The shared database must not switch the Austrian mode back on at start.
        data::Tdm_datenbank dm(QStringLiteral("demo_modus"));
        dm.HauptdatenbankOeffnen(shell::Startregeln::HauptdatenbankDatei(kasse.einstellungen(), datenordner));
        dm.RKSVSpeichern(false);
    }
    starten(kasse);
    if (StartbelegFallsNoetig(kasse)) std::printf("Startbeleg erstellt\n");
    if (!vergangen) {
        VerkaeufeAbschliessen(kasse, auftrag.verkaeufe);
        if (auftrag.verkaeufe > 0) std::printf("%d Demo-Verkäufe abgeschlossen\n", auftrag.verkaeufe);
    }
    if (auftrag.offen) {
        // A sale being entered when the register closes: it stays with its TSE transaction.
        const std::optional<data::Zeile> z = kasse.datenbank().haupt().ersteZeile(
            QStringLiteral("select Artikel, Name_AR, Einheit, Preis1 from Artikelstamm where Preis1 > 0 order by "
                           "Artikel"));
        if (!z) throw basis::Fehler(QStringLiteral("Keine Artikel mit Preis für Demo-Verkäufe"));
        kasse::TArtikelDatenX a;
        a.Artikel = (*z)[0].toString();
        a.Name = (*z)[1].toString();
        a.Einheit = (*z)[2].toString();
        a.Artikelpreis_1 = (*z)[3].toDouble();
        kasse.verkauf().NeuerVerkauf();
        kasse.verkauf().ArtikelHinzufuegen(a);
        std::printf("Ein Verkauf bleibt offen\n");
    }
    if (auftrag.abrechnen) {
        const int kassa = kasse.einstellungen().text(QStringLiteral("ed_kassanummer.Text")).toInt();
        const closing::Tagesabrechnung::Ergebnis t = closing::Tagesabrechnung(kasse.datenbank(), kasse.einstellungen())
                                                         .abrechnen(1, kassa, QDateTime::currentDateTime());
        std::printf("Tagesabrechnung %d: %d Belege\n", t.nummer, t.belege);
    }
    kasse.schliessen();
}

} // namespace demo

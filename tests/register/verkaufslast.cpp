// A register that does nothing but complete sales: N sales of K positions on
// a main database in a shared folder (or the one $ORVENPOS_DATENBANK names),
// each register with its own data folder (and so its own local database).
// Used by the concurrency and crash tests. Prints the receipt numbers it stored.
//   --at ID      the Austrian mode with the card in the data folder and register id ID;
//                prints "# aes KEY" after the start receipt
//   --abrechnen  closes the register's day after the sales; prints "# abrechnung NR BELEGE"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Belegsignatur.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fprintf(stderr, "verkaufslast HAUPTORDNER DATENORDNER INI ANZAHL POSITIONEN KASSA [--at ID] [--abrechnen]\n");
        return 2;
    }
    const qsizetype at = a.indexOf(QStringLiteral("--at"));
    try {
        shell::Kasse k(a.at(2), a.at(3));
        basis::Einstellungen& e = k.einstellungen();
        e.setzen(QStringLiteral("ed_kassanummer.Text"), a.at(6));
        e.setzen(QStringLiteral("ed_netzlaufwerkordner.Visible"), true);
        e.setzen(QStringLiteral("ed_netzlaufwerkordner.Text"), a.at(1));
        e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
        if (at > 0) {
            e.setzen(QStringLiteral("sw_rksv2017.StateOn"), true);
            e.setzen(QStringLiteral("sw_kassensichv.StateOn"), false);
            e.setzen(QStringLiteral("ed_kassenID.Text"), a.value(at + 1));
            e.setzen(QStringLiteral("ed_mwst_a.Text"), QStringLiteral("20"));
            e.setzen(QStringLiteral("ed_mwst_b.Text"), QStringLiteral("10"));
            e.setzen(QStringLiteral("ed_mwst_c.Text"), QStringLiteral("13"));
            e.setzen(QStringLiteral("ed_mwst_d.Text"), QStringLiteral("0"));
        }
        shell::Startergebnis r = k.datenbankenOeffnen(std::nullopt);
        if (r.weiter() && at > 0) r = k.startAbschliessen();
        if (!r.weiter()) throw basis::Fehler(r.meldung + QLatin1Char(' ') + r.fehler);
        if (at > 0) {
            if (!rksv::VorherigenBelegLesen(k.datenbank().haupt(), a.value(at + 1)).signiert()) {
                k.rksv().sonderbelege().kassenIdPruefen();
                k.rksv().sonderbelege().erstellen(rksv::Nullbelegart::Start);
            }
            std::printf("# aes %s\n", qPrintable(e.text(QStringLiteral("ed_benutzerschluessel.Text"))));
        }
        kasse::Verkauf& v = k.verkauf();
        const int anzahl = a.at(4).toInt(), positionen = a.at(5).toInt();
        for (int n = 0; n < anzahl; ++n) {
            v.NeuerVerkauf();
            for (int p = 0; p < positionen; ++p) {
                kasse::TArtikelDatenX art;
                art.Artikel = QStringLiteral("L%1").arg(p % 3);
                art.Name = art.Artikel;
                art.Artikelpreis_1 = 1.0 + p;
                v.ArtikelHinzufuegen(art);
            }
            const int nr = k.abschliessen(kasse::Zahlknopf::Speichern).nummer;
            std::printf("%d\n", nr);
            std::fflush(stdout);
        }
        if (a.contains(QStringLiteral("--abrechnen"))) {
            const auto erg = closing::Tagesabrechnung(k.datenbank(), e)
                                 .abrechnen(1, a.at(6).toInt(), QDateTime::currentDateTime());
            std::printf("# abrechnung %d %d\n", erg.nummer, erg.belege);
        }
        k.schliessen();
    } catch (const basis::Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
    return 0;
}

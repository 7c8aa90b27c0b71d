// A register that does nothing but complete sales: N sales of K positions on
// a main database in a shared folder, each register with its own data folder
// (and so its own local database). Used by the concurrency and crash tests.
// Prints the receipt numbers it stored.
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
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
        std::fprintf(stderr, "verkaufslast HAUPTORDNER DATENORDNER INI ANZAHL POSITIONEN KASSA\n");
        return 2;
    }
    try {
        shell::Kasse k(a.at(2), a.at(3));
        basis::Einstellungen& e = k.einstellungen();
        e.setzen(QStringLiteral("ed_kassanummer.Text"), a.at(6));
        e.setzen(QStringLiteral("ed_netzlaufwerkordner.Visible"), true);
        e.setzen(QStringLiteral("ed_netzlaufwerkordner.Text"), a.at(1));
        e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
        const shell::Startergebnis r = k.datenbankenOeffnen(std::nullopt);
        if (!r.weiter()) throw basis::Fehler(r.meldung + QLatin1Char(' ') + r.fehler);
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
    } catch (const basis::Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
    return 0;
}

// A register that sells one article by debit card through the terminal, on a
// main database in a shared folder. Prints "bezahlen" when it starts the
// completion, then the receipt number it stored.
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Set before the QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    // arguments() includes the program name, so four operands are required: main folder, data
    // folder, INI and register number.
    if (a.size() < 5) {
        std::fprintf(stderr, "kartenverkauf HAUPTORDNER DATENORDNER INI KASSA\n");
        return 2;
    }
    try {
        shell::Kasse k(a.at(2), a.at(3));
        basis::Einstellungen& e = k.einstellungen();
        e.setzen(QStringLiteral("ed_kassanummer.Text"), a.at(4));
        e.setzen(QStringLiteral("ed_netzlaufwerkordner.Visible"), true);
        e.setzen(QStringLiteral("ed_netzlaufwerkordner.Text"), a.at(1));
        e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
        e.setzen(QStringLiteral("cb_drucker.Text"), QStringLiteral("PDF"));
        e.setzen(QStringLiteral("sw_terminal_zvt.StateOn"), true);
        e.setzen(QStringLiteral("ed_IPTerminal.Text"), QStringLiteral("127.0.0.1"));
        // Any failure to open the databases becomes a Fehler, caught below and turned into exit
        // code 1.
        const shell::Startergebnis r = k.datenbankenOeffnen(std::nullopt);
        if (!r.weiter()) throw basis::Fehler(r.meldung + QLatin1Char(' ') + r.fehler);
        kasse::Verkauf& v = k.verkauf();
        v.NeuerVerkauf();
        kasse::TArtikelDatenX art;
        art.Artikel = QStringLiteral("L0");
        art.Name = art.Artikel;
        art.Artikelpreis_1 = 7.0;
        v.ArtikelHinzufuegen(art);
        // Flushed at once, so a parent reading the pipe sees "bezahlen" before abschliessen blocks
        // on the terminal.
        std::printf("bezahlen\n");
        std::fflush(stdout);
        // Prints the receipt number that abschliessen returns once the card payment is complete.
        std::printf("%d\n", k.abschliessen(kasse::Zahlknopf::Bankomat).nummer);
    } catch (const basis::Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
    return 0;
}

#pragma once
#include "Kettenpruefung.h"
#include "Testladen.h"
#include "register/Abschlussports.h"

#include <QStringList>

namespace rksv {
class Rksv;
}

// Runs the built card program the way an administrator would (card set-up).
int Kartenprogramm(const QStringList& argumente);

// A shop in the Austrian mode: RKSV on, rates 20/10/13/0, a software card in
// the data folder (unless told otherwise) and one article per VAT class:
// "A20", "B10", "C13", "D0".
class RksvLaden : public Testladen {
  public:
    RksvLaden();

    rksv::Rksv& rksv();
    QString kartenordner() const { return u.pfad(QStringLiteral("daten/Signaturkarte")); }
    QString sicherungen(const QString& datei = {}) const {
        return u.pfad(QStringLiteral("daten/Sicherungen/") + datei);
    }
    QString aes();

    struct Posten {
        const char* artikel;
        const char* preis;
        const char* menge = "1";
    };
    // Rings the positions up and completes the sale with the button.
    kasse::Beleg verkaufen(kasse::Zahlknopf knopf, const QList<Posten>& posten);
    kasse::Beleg startbeleg();
    // Rows of the sale table.
    int zeilenAnzahl();

    // A card program that plays one failure for the command `befehl` and leaves
    // every other call to the real one. `art`: an exit code, "ohne_datei"
    // (success without result file) or "anders" (success with a wrong result).
    QString stoerprogramm(const QString& befehl, const QString& art);

    Kettenbericht kette(const QList<AesAb>& schluessel);
};

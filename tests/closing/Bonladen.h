#pragma once
#include "Testladen.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The test shop with a few articles and helpers to store sales without
// printing, print them to the built-in PDF printer and read them back.
// Articles: "A" (band A, 20 %), "B" (band B, 10 %), "C" (band C, 10,7 %),
// "T1".."T5" (band A, with button texts for tickets).
class Bonladen {
  public:
    explicit Bonladen(const std::function<void(basis::Einstellungen&)>& vorStart = {});
    Testladen laden;

    struct Posten {
        const char* artikel;
        const char* preis;
        const char* menge = "1";
        const char* rabatt = "0";
        const char* text = nullptr; // extra text of the position
    };
    // Rings the positions up and stores the sale with "SPEICH." (prints nothing); its number.
    int verkaufen(const QList<Posten>& posten);

    // Files the PDF printer wrote since the last call, oldest first.
    QStringList neueDrucke();
    // The receipt through BonDrucken to "PDF", read back with pdftotext -layout:
    // non-empty lines, blanks collapsed. Empty when nothing was printed.
    QStringList bonZeilen(int nummer, bool* gedruckt = nullptr);
    static QStringList zeilen(const QString& text);
    static QString pdfText(const QString& datei);
    QString druckordner() const;

  private:
    QSet<QString> m_gesehen;
};

// Compares with tests/closing/erwartet/<name>; ORVENPOS_ERWARTET_NEU=1 rewrites it.
void mitBelegErwartet(const QString& name, const QString& text);

#pragma once
#include "report/Layout.h"

#include <QRectF>
#include <QString>
#include <QVector>

namespace report {

enum class Symbologie {
    Ean13, // thirteen digits, the check digit as given: a wrong one is refused, never corrected
    Code39 // full ASCII: lowercase letters and signs become the pairs a scanner reads back as them
};

// One linear barcode drawn by zint, measured in modules (the narrowest bar is
// one wide), the top left corner at 0,0, quiet zones included.
struct Strichcode {
    struct Klartext {
        QString text;
        double x = 0;          // anchor: where the text starts, centres or ends, by the alignment
        double grundlinie = 0; // base line
        double groesse = 0;    // font size (em)
        Ausrichtung ausrichtung = Ausrichtung::Mitte;
    };
    QString fehler; // why the data cannot be encoded; nothing else is set then
    double breite = 0, hoehe = 0, balkenhoehe = 0;
    QVector<QRectF> balken;
    QVector<Klartext> texte; // human readable text under the bars

    bool gueltig() const { return fehler.isEmpty(); }
    // Height of the human readable text below the bars (the guard bars of EAN-13 reach into it).
    double textzone() const { return hoehe - balkenhoehe; }
    // Stretches the bars to the height; the text moves down with them.
    void balkenhoeheSetzen(double h);
};

Strichcode strichcode(Symbologie symbologie, const QString& daten, bool klartext);

} // namespace report

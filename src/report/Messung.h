#pragma once
#include "report/Layout.h"

#include <QFont>
#include <QHash>
#include <QStringList>

namespace report {

// Makes the font names the layouts use resolve to the metric-compatible free
// fonts we ship ("Arial" -> "Liberation Sans"). Idempotent.
void schriftenEinrichten();
QFont qfont(const Schrift& s);

// Text measurement in mm, done once at a fixed high resolution so that the
// lines found here are the lines every output shows.
class Messung {
public:
    double zeilenhoehe(const Schrift& s);
    // From the top of a line to its base line.
    double oberlaenge(const Schrift& s);
    double breite(const Schrift& s, const QString& text);
    // Breaks text into lines that fit the width (at word boundaries, long words anywhere).
    QStringList umbrechen(const Schrift& s, const QString& text, double breite, bool jedesZeichen = false);
    // Cuts a single line to the width.
    QString kuerzen(const Schrift& s, const QString& text, double breite);

private:
    struct Eintrag;
    Eintrag& eintrag(const Schrift& s);
    QHash<QString, std::shared_ptr<Eintrag>> m_cache;
};

} // namespace report

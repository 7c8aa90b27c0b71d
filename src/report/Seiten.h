#pragma once
#include "report/Layout.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace report {

// One positioned piece of output. Text pieces are single lines: the layout
// pass has already broken wrapped text, so every back-end shows the same lines.
struct Teil {
    enum class Art { Text, Bild, Linie };
    Art art = Art::Text;
    QRectF rechteck; // mm from the page's top left corner
    QString text;
    Schrift schrift;
    Ausrichtung ausrichtung = Ausrichtung::Links;
    QImage bild;
    QString element; // name of the layout element it came from (may be empty)
};

struct Seite {
    QSizeF groesse; // mm
    QVector<Teil> teile;
};

// The result of one layout pass; every output (printer, PDF, picture, RTF,
// copies) is drawn from it without laying out again.
struct Seiten {
    QString dokument;
    Seitenformat format;
    QVector<Seite> seiten;
    QStringList hinweise; // bound names the layout does not know (texts, regions, images, formats)

    int anzahl() const { return int(seiten.size()); }
    // All text of a page, line by line from top to bottom, pieces of one line joined by a blank.
    QString text(int seite) const;
};

struct Bindung;
// The layout pass: fills the layout with the bound data and breaks it into pages.
// Missing fields, parameters, data sets or image files raise basis::Fehler naming the element.
Seiten setzen(const Layout& layout, const Bindung& bindung);

} // namespace report

#pragma once
// Internal to the layout pass: blocks between setting bands and breaking pages.
#include "report/Seiten.h"

#include <QVector>

namespace report::intern {

// A page number or page count piece, filled once the pages are known.
struct SystemTeil {
    int teil = 0;
    bool gesamt = false;
    QString format;
};

// One region instance: never split across pages.
struct Block {
    double hoehe = 0;
    double x = 0;        // offset from the band's left edge (sub-reports)
    QVector<Teil> teile; // relative to the block's top left corner
    QVector<SystemTeil> system;
    int zeile = -1; // main data row it was set for
    int band = 0;   // band instance; blocks of one instance may be kept together
    bool zusammenhalten = false;
    bool neueSeite = false;
    bool spaltig = false; // a detail band placed in the page's columns
};

} // namespace report::intern

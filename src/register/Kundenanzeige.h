#pragma once
#include "basis/Geld.h"

#include <QString>

namespace kasse {

// What the sale tells the customer display. The register talks only to this
// interface; with the display switched off nothing is shown.
class Kundenanzeige {
public:
    virtual ~Kundenanzeige() = default;
    virtual void artikelHinzugefuegt(const QString& name, basis::Geld gesamt) = 0;
    virtual void gesamtZeigen(basis::Geld gesamt) = 0;
    virtual void rueckgeldZeigen(basis::Geld gesamt, basis::Geld rueckgeld) = 0;
    virtual void neuerVerkauf() = 0;
    // A sale was stored: the last lines (the change) stay.
    virtual void verkaufAbgeschlossen() {}
};

// The display switched off.
class KeineKundenanzeige : public Kundenanzeige {
public:
    void artikelHinzugefuegt(const QString&, basis::Geld) override {}
    void gesamtZeigen(basis::Geld) override {}
    void rueckgeldZeigen(basis::Geld, basis::Geld) override {}
    void neuerVerkauf() override {}
};

} // namespace kasse

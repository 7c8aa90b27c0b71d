#pragma once
#include "register/Abschlussports.h"

#include <utility>

namespace basis {
class Einstellungen;
}

namespace closing {

class Bondruck;

// The receipt printer step of completing a sale: the receipt as many times as
// set (each a job of its own, with the RTF archive copy when asked for), only
// the RTF copy for "SPEICH.", and the tickets. The rows just written are read
// back on the same connection inside the sale's transaction; a printer that
// fails raises and rolls the sale back.
class Bondrucker : public kasse::Belegdrucker {
public:
    Bondrucker(Bondruck& druck, const basis::Einstellungen& e) : m_druck(druck), m_e(e) {}

    // Empty when the receipt printer is there; else why the receipts go to the PDF printer.
    QString konfigurationPruefen() const override;
    void vorbereiten() override;
    void drucken(const kasse::Beleg& beleg) override;
    QString hinweisAbholen() override { return std::exchange(m_hinweis, QString()); }

private:
    Bondruck& m_druck;
    const basis::Einstellungen& m_e;
    QString m_hinweis;
};

} // namespace closing

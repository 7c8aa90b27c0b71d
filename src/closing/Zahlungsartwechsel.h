#pragma once

namespace data {
class Tdm_datenbank;
}

namespace closing {

// "ZAÄ": another payment type for an open receipt, written into its rows and
// its cash-book entries in one transaction, so the cash book never disagrees
// with the receipt. The cash part (Barbetrag2) is the receipt's total for cash
// and 0 for every other type. No fiscal step: the receipt itself stays as it was signed.
class Zahlungsartwechsel {
public:
    explicit Zahlungsartwechsel(data::Tdm_datenbank& dm) : m_dm(dm) {}

    // Throws basis::Fehler (nothing changed) when the type is not 0 to 5 or
    // the receipt is not open.
    void aendern(int firma, int periode, int nummer, int zahlungsart);

private:
    data::Tdm_datenbank& m_dm;
};

} // namespace closing

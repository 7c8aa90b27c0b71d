#pragma once
#include "report/Drucksystem.h"

namespace report {

// The installed printers (CUPS through Qt's print support) beside the built-in
// "PDF". A printer that is not installed is routed to "PDF" with ersatz set;
// "Default" is the system's default printer (or "PDF" when there is none).
class CupsDrucksystem : public Drucksystem {
public:
    explicit CupsDrucksystem(const QString& datenordner);

    QStringList druckerListe() const override;
    QStringList papiere(const QString& drucker) const override;
    QStringList zufuehrungen(const QString& drucker) const override;
    QString standarddrucker() const override;
    Route route(const QString& drucker) const override;
    using Drucksystem::drucken;
    using Drucksystem::rohDrucken;
    Druckergebnis drucken(const Seiten& seiten, const Druckauftrag& auftrag, const Route& route) override;
    // Raw bytes as a raw CUPS job ("lp -o raw"), untouched.
    Druckergebnis rohDrucken(const QByteArray& daten, const Route& route, const QString& titel) override;

private:
    PdfDrucksystem m_pdf;
};

} // namespace report

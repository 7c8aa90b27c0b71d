#pragma once
#include "export/Dsfinvk.h"

#include <QDate>
#include <QMap>
#include <QString>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

namespace exporte {

struct DepAuftrag {
    QDate von, bis; // receipts entered from `von` through the whole of `bis`
    int firma = 1;
    int vonKassa = 1, bisKassa = 1;
    QString datei;         // the DEP; the container is written beside it
    QString kassenId;      // the register id the receipts are chained under
    QString aesSchluessel; // standard Base64
};

struct DepErgebnis {
    QString meldung;
    QString datei, kryptodatei, berichtdatei;
    int belege = 0, gruppen = 0;
    Pruefergebnis pruefung;
};

// "DEPExport" + the dates as the closing tab shows them + ".json" in the folder.
QString DepDateiname(const QString& ordner, const QDate& von, const QDate& bis);
// The container's name beside a DEP file.
QString KryptoDateiname(const QString& depDatei);
// The settings the DEP reads: register, register id, AES key.
DepAuftrag DepAuftragAus(const basis::Einstellungen& e, const QString& datenordner, const QDate& von, const QDate& bis);

// The whole DEP of the register id: from its first signed receipt through `heute`.
// Throws basis::Fehler ("keine Daten für Export!") before the first one.
DepAuftrag DepAuftragGesamt(data::Tdm_datenbank& dm, const basis::Einstellungen& e, const QString& datenordner,
                            const QDate& heute);

// The cryptographic material a verifier needs beside the DEP: the register's
// AES key and each certificate by the serial the receipts carry.
QByteArray Kryptomaterial(const QString& aesSchluessel, const QMap<QString, QString>& zertifikate);

// The Austrian data collection protocol: the signed receipts of a range,
// grouped by the certificate that signed them, in chain order; the
// cryptographic material container beside it; then the chain checked from the
// first receipt of the range to the last. Throws basis::Fehler with the text
// the user reads ("keine Daten für Export!").
class DepExport {
public:
    explicit DepExport(data::Tdm_datenbank& dm);
    DepErgebnis ausfuehren(const DepAuftrag& a);
    // The container alone, over every certificate the register's receipts carry.
    QString kryptoSchreiben(const DepAuftrag& a);

private:
    data::Tdm_datenbank& m_dm;
};

// Checks a written DEP: valid JSON; every signature against its group's
// certificate; the chaining values from the receipt before the range on;
// the turnover counters; the signed amounts against the receipts' rows; and
// names every sale of the range after the start receipt that has no signature.
Pruefergebnis DepPruefen(data::Tdm_datenbank& dm, const DepAuftrag& a);

// Every row of the sale table as semicolon-separated text ("Verkaufszeilen CSV"):
// raw data for the tax office's own tools, not the RKSV DEP.
maintenance::Laufergebnis Dep131Schreiben(data::Tdm_datenbank& dm, const QString& datei,
                                          const maintenance::Fortschrittsanzeige& f = {});

} // namespace exporte

#pragma once
#include "maintenance/Datentransfer.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

namespace exporte {

// What the TSE told about itself; the export writes it into tse.csv.
struct Tsedaten {
    QString seriennummer; // upper-case hex
    QString algorithmus;
    QString publicKey;  // Base64 of the uncompressed point
    QString zertifikat; // PEM or Base64 DER
};

struct DsfinvkAuftrag {
    QString ordner;
    QDate von, bis;
    int firma = 1;
    int kassa = 1;       // its open receipts block the export
    int kassafilter = 1; // the register whose closings are written
    QString kassenId;    // Z_KASSE_ID
    QString programm;    // KASSE_SW_VERSION
    Tsedaten tse;
};

// The check run over written files before they are handed over.
struct Pruefergebnis {
    int belege = 0, abschluesse = 0, signaturen = 0;
    QStringList fehler; // each names the receipt or closing
    bool ok() const { return fehler.isEmpty(); }
    // The short report written beside the export and shown.
    QString bericht(const QString& titel) const;
};

struct Exportergebnis {
    QString meldung; // the closing message
    QString hinweis; // written, but the shop's data are placeholders: what the user must read
    QStringList dateien;
    Pruefergebnis pruefung;
    QString berichtdatei;
};

// One column of a file as index.xml declares it: text of at most `laenge`
// characters, or a number with `stellen` decimals.
struct Csvspalte {
    QString name;
    bool zahl = false;
    int laenge = 0, stellen = 0;
};
struct Csvtabelle {
    QString datei, name, beschreibung;
    QList<Csvspalte> spalten;
    QString kopf() const;
};
// The files of the standard, in the order index.xml lists them. tse.csv gets
// one more certificate column per 1,000 characters beyond 2,000.
QList<Csvtabelle> DsfinvkTabellen(int zertifikatsteile = 2);
// index.xml for these tables, and the DTD it names.
QByteArray DsfinvkIndex(const QList<Csvtabelle>& tabellen);
QByteArray GdpduDtd();
extern const char* const kGdpduDtdDatei;
extern const char* const kPruefberichtDatei;

// The settings the export reads: folder, range, register, TSE client id.
DsfinvkAuftrag DsfinvkAuftragAus(const basis::Einstellungen& e);

// Writes the closed sales of a date range as the DSFinV-K file set with its
// index.xml, then checks what it wrote against the database. Throws
// basis::Fehler with the text the user reads when it cannot start or a file
// fails; a failed check is no error but comes back in the result.
class DsfinvkExport {
public:
    DsfinvkExport(data::Tdm_datenbank& dm, const basis::Einstellungen& e);
    Exportergebnis ausfuehren(const DsfinvkAuftrag& a, const maintenance::Fortschrittsanzeige& f = {});

private:
    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
};

// Checks a written DSFinV-K folder against the database: every receipt of the
// range in transactions, lines and payments with its total, every closing's
// sums equal to its receipts, every TSE signature against tse.csv's key.
Pruefergebnis DsfinvkPruefen(data::Tdm_datenbank& dm, const DsfinvkAuftrag& a);

} // namespace exporte

namespace exporte {
// Fills what the device did not tell: the public key from the receipts' QR
// texts of the range, the serial as the SHA-256 of that key.
Tsedaten TsedatenErgaenzen(Tsedaten t, data::Tdm_datenbank& dm, const DsfinvkAuftrag& a);
// The closed sale rows of the range, live and archived, as a table "b" of a
// query's from clause, and the values it binds.
QString DsfinvkVerkaeufe();
QVariantList DsfinvkVerkaeufeWerte(const DsfinvkAuftrag& a);
// The closed TSE transactions without a receipt of the range, on table "t";
// it binds the values of DsfinvkBereichWerte, as do the closings of the range.
QString DsfinvkTseBereich();
QVariantList DsfinvkBereichWerte(const DsfinvkAuftrag& a);
} // namespace exporte

#pragma once
#include "basis/Fehler.h"
#include "basis/Geld.h"

#include <QString>
#include <array>
#include <optional>

namespace data {
class Verbindung;
}

namespace rksv {

class Kartenprogramm;

// The receipt a new one is chained to.
struct TVorherigerBeleg {
    bool gefunden = false;
    QString JWSSignatur, JWSString;
    qint64 Umsatzzaehler = 0; // cents; 64 bits, a 32-bit count ends at 21.4 million euro
    QString Artikel;          // of its newest row: a closing receipt ends the chain
    QString Signaturzertifikat, Zertifizierungsstellen;

    // Only a signed receipt can carry the chain on.
    bool signiert() const;
};

// What signing gives back.
struct TSignJWS {
    bool ok = false;
    QString JWS;     // compact serialisation
    QString Payload; // the machine-readable code that was signed
};

// Receipt kinds as the signing tells them apart.
namespace Belegart {
constexpr int Normal = 0, Start = 1, Storno = 2;
}

// Everything one signature needs.
struct Signaturauftrag {
    bool karteBereit = false;
    QString aesSchluessel;
    int art = Belegart::Normal;
    QString vorherigeSignatur; // JWS of the previous receipt
    QString seriennummerHex;
    qint64 umsatzzaehler = 0; // after this receipt, in cents
    // Gross per VAT class: normal, first reduced, second reduced, zero, special rate.
    std::array<basis::Geld, 5> betraege{};
    QString datumZeit;   // "YYYY-MM-DDTHH:MM:SS"
    QString belegnummer; // period "-" number
    QString kassenId;
    QString zda;
};

// The receipt a register id was last chained to: its newest row, live or moved
// to the speed-up's archive. `ohne` leaves out one receipt (period, number):
// the one being signed, already written.
TVorherigerBeleg VorherigenBelegLesen(data::Verbindung& db, const QString& kassenId,
                                      std::optional<std::pair<int, int>> ohne = std::nullopt);
// The newest signed receipt of a register id before the row `vorId`, live or archived.
TVorherigerBeleg VorherigenSigniertenBelegLesen(data::Verbindung& db, const QString& kassenId, int vorId);

// The signature part of a receipt made while the card was out:
// base64url of "Sicherheitseinrichtung ausgefallen".
extern const char* const kAusfallSignatur;
// The receipt carries the outage mark instead of a signature.
bool IstAusfallbeleg(const QString& jws);
// The checksum FinanzOnline asks for beside the AES key: the first three bytes
// of SHA-256 over the key's Base64 text (UTF-8), in Base64 without padding.
QString AesPruefwert(const QString& aesSchluessel);

// The newest receipt of a register id that names its certificate: what an
// outage receipt names, signed by nothing.
TVorherigerBeleg LetztesZertifikatLesen(data::Verbindung& db, const QString& kassenId);

// An amount as the machine-readable code writes it: "0,00", "12,50", "-3,05".
QString Betragstext(basis::Geld betrag);
// Serials shorter than eight characters are left-padded with zeros.
QString SeriennummerFuerBeleg(const QString& seriennummerHex);
// "_R1-" provider, register, number, date-time, five amounts, turnover field,
// serial and chaining value, joined by "_".
QString Nutzdaten(const Signaturauftrag& a, const QString& umsatzfeld, const QString& verkettung);

// The card's own step failed (" --signjws"): the one failure that may be an outage.
class Kartensignaturfehler : public basis::Fehler {
  public:
    using basis::Fehler::Fehler;
};

// Signs one receipt through the card program; throws basis::Fehler with the
// register's text when a call fails (Kartensignaturfehler for the card's step).
TSignJWS BelegSignieren(Kartenprogramm& p, const Signaturauftrag& a);
// Encrypts the counter and checks it by decrypting it again.
QString UmsatzzaehlerVerschluesseln(Kartenprogramm& p, const QString& aesSchluessel, const QString& kassenId,
                                    qint64 zaehler, const QString& belegnummer);
QString SigVorigerBelegBilden(Kartenprogramm& p, const QString& text);
// The receipt's QR image as "Sicherungen/qrcode.bmp"; returns its path.
QString QrCodeBildErzeugenRksv(Kartenprogramm& p, const QString& jws, int skalierung);

// Stores the signature on every row of the receipt.
void RksvDatenSpeichern(data::Verbindung& db, int firma, int periode, int nummer, qint64 zaehler,
                        const QString& payload, const QString& jws, const QString& zertifizierungsstellen,
                        const QString& signaturzertifikat);

} // namespace rksv

#pragma once
#include "basis/Geld.h"
#include "fiscal/tse/Belegdaten.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace data {
class Verbindung;
}

namespace tse {

inline constexpr const char* kSonstigerVorgang = "SonstigerVorgang";
// What an abandoned receipt's transaction signs: no amounts, no payment.
inline constexpr const char* kAbbruchdaten = "AVBelegabbruch^0.00_0.00_0.00_0.00_0.00^";

// A TSE transaction that is no receipt of its own, as the table
// TseTransaktionen keeps it until the daily closing and the export.
struct Vorgang {
    enum class Art { Kassenbewegung, Abbruch };
    Art art = Art::Abbruch;
    Transaktionsdaten daten;
    int firma = 1, kassa = 1;
    int kassenbuch = -1;    // the cash-book entry of a movement
    QString gvTyp, gvName;  // business case of a movement and its reason
    basis::Geld betrag;     // signed gross; what was signed, for an abandoned one
    basis::Prozent satz;
    basis::Geld mwst;
    QString bemerkung;      // why it was abandoned
    QDateTime erfassung;
};

// Appends the record inside whatever transaction the connection has open.
void VorgangSpeichern(data::Verbindung& v, const Vorgang& g);

// The business case a cash-book reason stands for: the reason itself when it
// names one of the published cash movements, else deposit or withdrawal.
QString Geschaeftsvorfall(const QString& vorgang, bool einlage);

// What must survive a restart besides the local sale: the open transaction
// of the sale being entered, a finished one whose database transaction has not
// committed yet, and started ones whose finish failed. Kept beside the local
// database, written at every change.
struct Zustand {
    struct Offen {
        QString clientId;
        qint64 nummer = -1, start = -1;
        QString typ = QLatin1String(kKassenbeleg);
    };
    // Finished by the TSE; its record is in a database transaction not committed yet.
    struct Schwebend {
        Vorgang vorgang;       // what is recorded if it never commits
        bool beleg = true;     // a receipt (its rows carry the QR text) or a TseTransaktionen row
        int barverkauf = -1, periode = 0;
        QString qr;
    };
    std::optional<Offen> offen;
    QList<Schwebend> schwebend; // a payment-type change signs two in one database transaction
    QList<Offen> nachholen;

    bool leer() const { return !offen && schwebend.isEmpty() && nachholen.isEmpty(); }
    static Zustand laden(const QString& datei);
    // Throws basis::Fehler when the file cannot be written.
    void sichern(const QString& datei) const;
};

} // namespace tse

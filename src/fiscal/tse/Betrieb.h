#pragma once
#include "closing/Kassenbuch.h"
#include "fiscal/tse/Vorgaenge.h"
#include "register/Abschlussports.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace basis {
class Einstellungen;
struct TMwStSaetze;
} // namespace basis
namespace data {
class Tdm_datenbank;
}
namespace kasse {
class Fiskalzustand;
class Verkauf;
} // namespace kasse

namespace tse {

class TTSESwissBit;
struct TTransaktionEnde;

// Stores a receipt's TSE data on all its rows: start time, finish time, QR
// text (twice), counter 0; then company, period, receipt number.
extern const char* const qry_Barverkauf_KassenSichVUpdaten;

// What a start of the TSE leaves the cashier to read, in order: warnings and,
// when it failed, the failure. Every text is in the audit log already.
struct Startbericht {
    bool ok = false;
    QStringList meldungen;
};

// What the device told at its last start, for the settings page and the receipt.
struct Geraetedaten {
    QString seriennummer; // upper-case hex
    QString publicKey;    // Base64
    QString zertifikat;   // PEM
    QDate ablauf;
    qint64 kapazitaet = -1, belegt = -1; // bytes
};

// The German TSE at work: starting the device, a transaction per sale opened
// with its first position and finished inside the sale's database
// transaction, a transaction of its own for each cancellation and each cash
// deposit or withdrawal, the clock kept current, the daily self test, the
// export. The device object exists only while the German mode is on.
class Betrieb : public QObject, public kasse::TseAbschluss, public closing::Kassenbewegungsprotokoll {
    Q_OBJECT
  public:
    // `beschaeftigt`: a completion or another write is running; timers wait for it.
    Betrieb(basis::Einstellungen& e, data::Tdm_datenbank& dm, kasse::Fiskalzustand& fiskal,
            kasse::Verkauf& verkauf, const QString& datenordner, std::function<bool()> beschaeftigt,
            QObject* eltern = nullptr);
    ~Betrieb() override;

    // $ORVENPOS_WORMAPI, else "libWormAPI.so" beside the program.
    static QString bibliothekspfad();

    // At program start with the German mode on: the device, its start, the
    // timers and the default export folders.
    Startbericht hochfahren();
    // "TSE initialisieren"; throws Fehler when the German mode is off.
    Startbericht btn_neuekarte2Click();
    // The program ends, or (`abgeschaltet`) the German mode is switched off: timers
    // stop, the device is released. Switched off, an open transaction is
    // finished as abandoned; at the program's end it stays with the local sale.
    void beenden(bool abgeschaltet = false);

    // A position was inserted: opens the transaction when none is open.
    void tbl_barverkauferfassenAfterInsert() noexcept;
    // The open transaction of the sale being entered ends as an abandoned receipt.
    void offeneAbbrechen(const QString& grund) noexcept;
    // A completion ended: positions left without an open transaction (the sale
    // was rolled back after its transaction finished) get a new one.
    void abschlussBeendet() noexcept;
    // Completion step: finishes the open transaction and stores its data on the receipt.
    // A cancellation or a replacing receipt gets a transaction of its own; the sale's stays open.
    void abschliessen(const kasse::Beleg& beleg) override;
    // The caller's database transaction committed, or rolled back after the
    // TSE signed: then the signed transaction is recorded as abandoned.
    void gespeichert() noexcept override;
    QString verworfen(const QString& grund) noexcept override;

    // Cash deposits and withdrawals: a "SonstigerVorgang" transaction while the
    // German mode is on and the TSE is ready, recorded with the entry.
    bool aktiv() const override;
    void protokollieren(const closing::Kassenbewegung& b) override;
    // "Beleg^" + the amount in the slot of its VAT rate + "^" + the amount + ":Bar".
    static QString Kassenbewegungsdaten(basis::Geld betrag, basis::Prozent satz, const basis::TMwStSaetze& saetze);

    void ti_zeitaktualisierenTimer() noexcept;
    void ti_SelfTestTimer() noexcept;
    // The export button; returns what the cashier reads, throws Fehler when nothing was exported.
    QStringList btn_tse_exportClick();

    TTSESwissBit* geraet() const { return m_geraet.get(); }
    const Geraetedaten& daten() const { return m_daten; }
    QTimer& zeitTimer() { return m_zeitTimer; }
    QTimer& selbsttestTimer() { return m_selbsttestTimer; }
    // How long a timer tick that met a running completion waits before it tries again.
    static constexpr int kNachholenMs = 250;

  signals:
    // A failure the cashier must read now (already in the audit log).
    void meldung(const QString& text);
    void warten(const QString& text);
    void wartenEnde();
    void geaendert();

  private:
    bool deutsch() const;
    QString clientId() const;
    void melden(const QString& text);
    void geraetAnlegen();
    bool starten(Startbericht& bericht);
    void timerEinrichten();
    void zeitintervallSetzen();
    void zeitTimerSchalten(bool an);
    void tick(bool& nachholen, void (Betrieb::*aktion)() noexcept);
    void zeitTick();
    void selbsttestTick();
    void zeitAktualisieren() noexcept;
    // Starts and finishes one transaction of its own; throws when either fails.
    // A start whose finish failed is finished as abandoned later.
    struct Eigene;
    Eigene eigeneTransaktion(const QByteArray& startdaten, const QString& typ, const QString& prozessdaten);
    Transaktionsdaten daten(const QString& typ, const QString& prozessdaten, qint64 nummer, qint64 start,
                            const TTransaktionEnde& ende) const;
    int kassa() const;

    // What survives a restart, beside the local database.
    QString zustandsdatei() const;
    void zustandSichern() noexcept;
    // After a good start: what the last run left is settled.
    void nachStart() noexcept;
    // Finishes a started transaction as an abandoned receipt and records it; false when the TSE refused.
    bool abbrechen(const Zustand::Offen& o, const QString& grund) noexcept;
    void nachholen() noexcept;
    // Records in a transaction of its own; false when the database refused.
    bool aufzeichnen(const Vorgang& g) noexcept;
    // The sale being entered lost its last position: its transaction ends as abandoned.
    void verkaufGeaendert() noexcept;
    // Audit entries written while a database transaction is open would go with its rollback.
    void aufgeschobeneSchreiben() noexcept;

    basis::Einstellungen& m_e;
    data::Tdm_datenbank& m_dm;
    kasse::Fiskalzustand& m_fiskal;
    kasse::Verkauf& m_verkauf;
    QString m_datenordner;
    std::function<bool()> m_beschaeftigt;
    std::unique_ptr<TTSESwissBit> m_geraet;
    Geraetedaten m_daten;
    QTimer m_zeitTimer, m_selbsttestTimer;
    bool m_zeitNachholen = false, m_selbsttestNachholen = false;
    Zustand m_zustand;
    bool m_zustandGeladen = false;
    QStringList m_aufgeschoben;
};

} // namespace tse

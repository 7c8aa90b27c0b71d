#pragma once
#include "basis/Anwendung.h"
#include "closing/Tagesabrechnung.h"
#include "register/Abschluss.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <memory>
#include <optional>

namespace basis {
class Einstellungen;
}
namespace closing {
class Belegvorlagen;
class Bondruck;
class Bondrucker;
class Kassenbuch;
class Kassenschnitt;
class Storno;
} // namespace closing
namespace data {
class Tdm_datenbank;
}
namespace kasse {
class Fiskalzustand;
class Kundenanzeige;
class Verkauf;
} // namespace kasse
namespace peripherals {
class Kassenlade;
class Kundendisplay;
class Zahlungsterminal;
} // namespace peripherals
namespace report {
class Drucksystem;
}
namespace rksv {
class Rksv;
}
namespace tse {
class Betrieb;
}

namespace shell {

// What a step of the start-up sequence decided; the window shows it.
struct Startergebnis {
    enum class Art {
        Weiter,    // go on
        Abbruch,   // stop with a message; the window stays open
        Schliessen // stop with a message and close the window
    };
    Art art = Art::Weiter;
    QString meldung;      // what the user reads
    QString fehler;       // the database driver's own words, for the global error handler
    QStringList hinweise; // shown before going on (device warnings and failures that leave the register usable)
    bool weiter() const { return art == Art::Weiter; }
};

// The register itself, without a window: settings, both databases, the
// application state, the fiscal state, the devices, the sale being entered and
// its completion with every step plugged in. It is built before the window and
// outlives it; windows and tabs get it by reference and show what it decides.
class Kasse : public QObject {
    Q_OBJECT
public:
    Kasse(const QString& datenordner, const QString& iniDatei, QObject* eltern = nullptr);
    ~Kasse() override;

    basis::Einstellungen& einstellungen() { return *m_einstellungen; }
    data::Tdm_datenbank& datenbank() { return *m_dm; }
    basis::Anwendungszustand& zustand() { return m_zustand; }
    kasse::Fiskalzustand& fiskal() { return *m_fiskal; }
    kasse::Verkauf& verkauf() { return *m_verkauf; }
    kasse::Abschluss& abschluss() { return *m_abschluss; }
    kasse::Kundenanzeige& kundenanzeige();
    // The customer display and the cash drawer ("btn_kassenlade" opens it at any time).
    peripherals::Kundendisplay& kundendisplay() { return *m_anzeige; }
    peripherals::Kassenlade& kassenlade() { return *m_lade; }
    // The Austrian mode: signature card, signing, special receipts.
    rksv::Rksv& rksv() { return *m_rksv; }
    // The German TSE at work (its device exists only in the German mode).
    tse::Betrieb& tse() { return *m_tse; }
    // The printers: the built-in "PDF" printer until the program installs the
    // installed printers (they need print support, which the core does not link).
    report::Drucksystem& drucksystem() { return *m_drucksystem; }
    void drucksystemSetzen(std::unique_ptr<report::Drucksystem> drucksystem);
    // Receipts and tickets of stored sales (also the completion's printer step).
    closing::Bondruck& bondruck() { return *m_bondruck; }
    closing::Kassenbuch& kassenbuch() { return *m_kassenbuch; }
    // Cancelling an open receipt, with the completion's cash-book, signing and TSE steps.
    closing::Storno& storno() { return *m_storno; }
    // "ZAÄ" of an open receipt. In the German mode the TSE signed its payment
    // kind, so the change is a fiscal step of its own (counter-receipt and a new
    // receipt); elsewhere the receipt's rows and cash-book entries get the new
    // type. Returns what the user should read besides success (a print failure).
    QString zahlungsartAendern(int firma, int periode, int nummer, int zahlungsart);
    // The card terminal: payments of the completion and the end-of-day cut.
    peripherals::Zahlungsterminal& zahlungsterminal() { return *m_zahlungsterminal; }
    // Empty while the receipt printer is there; else why receipts go to the PDF printer.
    const QString& druckerhinweis() const { return m_druckerhinweis; }
    // Looks the receipt printer up again; a new problem goes into the audit log once.
    void druckerPruefen();
    const QString& datenordner() const { return m_datenordner; }
    // "KASSE ABRECHNEN" of this register at `zeit`: the closing, then the card
    // terminal's end-of-day (the port the card terminal plugs in), the cash
    // counts back to 0. A failure comes back as the text to show.
    // With the cash the owner counted, its difference to the cash book is
    // booked first ("Differenz Soll/Ist") and the closing keeps both.
    closing::Tagesabrechnung::Lauf kasseAbrechnen(const QDateTime& zeit,
                                                  std::optional<basis::Geld> gezaehlt = std::nullopt);
    void kassenschnittSetzen(closing::Kassenschnitt* schnitt) { m_kassenschnitt = schnitt; }
    // The formatted information text: edited on the settings page, shown on the register.
    QTextDocument& informationstext() { return m_information; }

    // The start-up sequence, in two halves around the screens' own set-up.
    // A PIN is asked first when this says so.
    bool pinNoetig() const;
    // The administration view asks for the PIN: when the start does, and by default
    // (cb_verwaltungspin) also when it does not.
    bool verwaltungPinNoetig() const;
    // The configured PIN or the service PIN.
    bool pinGueltig(const QString& pin) const;
    // PIN, both databases, the settings row, the fiscal configuration.
    Startergebnis datenbankenOeffnen(const std::optional<QString>& pin);
    // Audit-log clean-up, schema upgrade, start entry, the fiscal devices.
    Startergebnis startAbschliessen();

    // Completes the sale being entered. While it runs the register is busy.
    kasse::Beleg abschliessen(kasse::Zahlknopf knopf);
    // A completion or another write transaction is running: closing and
    // timers that touch the database wait for leerlauf().
    bool beschaeftigt() const;

    void informationstextLaden();
    void informationstextSpeichern() noexcept;

    // The administration view (all tabs) or the cashier view (register only).
    void verwaltungsmodusSetzen(bool an);

    // The close sequence: information text, settings, audit entry, databases,
    // shut-down when asked for. Never raises; runs once.
    void schliessen() noexcept;
    bool geschlossen() const { return m_geschlossen; }
    // Benchmarks and tools that open a copy of a shop skip the weekday backup at close.
    void sicherungBeimSchliessenSetzen(bool an) { m_sicherungBeimSchliessen = an; }

signals:
    // A completion starts (true) or has ended (false).
    void abschlussLaeuft(bool an);
    void leerlauf();
    void verwaltungsmodusGeaendert(bool an);
    void druckerhinweisGeaendert(const QString& text);
    // The register changed a setting back that it cannot work with: the user reads why.
    void hinweis(const QString& text);
    // Exhibitors or articles were stored or deleted: the register's pages refill.
    void stammdatenGeaendert();

private:
    void fiskalmodusUebernehmen();
    // Five-cent rounding would make a signed amount differ from the stored one:
    // off while a fiscal mode is on. Returns the text when it switched it off.
    QString fuenfCentPruefen();

    QString m_datenordner;
    std::unique_ptr<basis::Einstellungen> m_einstellungen;
    std::unique_ptr<data::Tdm_datenbank> m_dm;
    basis::Anwendungszustand m_zustand;
    std::unique_ptr<kasse::Fiskalzustand> m_fiskal;
    std::unique_ptr<report::Drucksystem> m_drucksystem;
    std::unique_ptr<peripherals::Kundendisplay> m_anzeige;
    std::unique_ptr<kasse::Verkauf> m_verkauf;
    std::unique_ptr<peripherals::Kassenlade> m_lade;
    std::unique_ptr<peripherals::Zahlungsterminal> m_zahlungsterminal;
    std::unique_ptr<closing::Belegvorlagen> m_vorlagen;
    std::unique_ptr<closing::Bondruck> m_bondruck;
    std::unique_ptr<closing::Bondrucker> m_bondrucker;
    std::unique_ptr<closing::Kassenbuch> m_kassenbuch;
    std::unique_ptr<kasse::Abschluss> m_abschluss;
    closing::Kassenschnitt* m_kassenschnitt = nullptr;
    QString m_druckerhinweis;
    bool m_druckerGeprueft = false;
    std::unique_ptr<rksv::Rksv> m_rksv;
    std::unique_ptr<tse::Betrieb> m_tse;
    std::unique_ptr<closing::Storno> m_storno;
    QTextDocument m_information;
    bool m_abschlussLaeuft = false;
    bool m_geschlossen = false;
    bool m_sicherungBeimSchliessen = true;
};

} // namespace shell

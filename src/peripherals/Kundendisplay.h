#pragma once
#include "register/Kundenanzeige.h"
#include "report/Layout.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}
namespace report {
class Drucksystem;
}

namespace peripherals {

// One line of the two-line display (20 columns): German letters spelt out
// ("Ä" → "Ae"), the left text from column 1, the right text right-aligned;
// where they meet the right text wins.
QString DisplayZeile(const QString& links, const QString& rechts);
QString DisplayUmlaute(QString text);
// Amounts as the display shows them: ",0.00;-,0.00".
QString DisplayBetrag(basis::Geld betrag);
// The device behind "COM1" … "COM20" (list index 0 … 19): the environment
// variable ORVENPOS_COMn when set (e.g. ORVENPOS_COM1=/dev/ttyUSB0), else /dev/ttyS(n-1).
QString SeriellesGeraet(int index);

// The customer display: two lines of 20 characters on a serial display or
// through a printer driver. Nothing it does ever stops the register: errors go
// to the audit log only, each reason once until the display works again.
class Kundendisplay : public QObject, public kasse::Kundenanzeige {
    Q_OBJECT
  public:
    Kundendisplay(const basis::Einstellungen& e, data::Tdm_datenbank& dm, report::Drucksystem& drucker,
                  const QString& reportordner, const QString& lieferordner, QObject* eltern = nullptr);
    ~Kundendisplay() override;

    void druckerSetzen(report::Drucksystem& drucker) { m_drucker = &drucker; }
    // While this says the database is busy (a sale being stored), audit
    // entries wait; protokollNachholen() writes them.
    void beschaeftigtPruefen(std::function<bool()> beschaeftigt) { m_beschaeftigt = std::move(beschaeftigt); }
    void protokollNachholen();

    // Formats both lines and sends them, only while the display is switched on.
    void zeigen(const QString& links1, const QString& rechts1, const QString& links2, const QString& rechts2);

    // Start-up: the welcome delay, the printer layout, the serial display's cursor off.
    void starten();
    // Program end: "Kasse geschlossen".
    void schliessen();
    void willkommenZeigen();

    void artikelHinzugefuegt(const QString& name, basis::Geld gesamt) override;
    void gesamtZeigen(basis::Geld gesamt) override;
    void rueckgeldZeigen(basis::Geld gesamt, basis::Geld rueckgeld) override;
    void neuerVerkauf() override;
    void verkaufAbgeschlossen() override;

    QTimer& willkommenTimer() { return m_timer; }
    // The two lines sent last.
    const QStringList& zeilen() const { return m_zeilen; }
    static QString layoutDatei() { return QStringLiteral("Kundendisplay.json"); }
    static QByteArray eingebautesLayout();

  signals:
    void gezeigt(const QString& zeile1, const QString& zeile2);

  private:
    bool an() const;
    bool willkommenInGebrauch() const;
    void ausgeben(const QString& zeile1, const QString& zeile2);
    void seriellSenden(const QByteArray& daten);
    void druckerSenden(const QString& zeile1, const QString& zeile2);
    void layoutLaden();
    void fehler(const QString& text);
    void protokollieren(const QString& text);

    const basis::Einstellungen& m_e;
    data::Tdm_datenbank& m_dm;
    report::Drucksystem* m_drucker;
    QString m_reportordner, m_lieferordner;
    std::optional<report::Layout> m_layout;
    std::function<bool()> m_beschaeftigt;
    QStringList m_wartend;
    QString m_letzterFehler;
    QStringList m_zeilen;
    QTimer m_timer;
};

} // namespace peripherals

#pragma once
#include "register/Abschlussports.h"
#include "report/Drucksystem.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

namespace peripherals {

// The cash drawer hangs on the receipt printer and opens on an escape sequence
// sent to it as a raw job. A drawer that cannot be reached is said: a status
// text for the register and one audit entry for each reason, until it opens again.
class Kassenlade : public QObject, public kasse::Geldlade {
    Q_OBJECT
  public:
    Kassenlade(const basis::Einstellungen& e, report::Drucksystem& drucker, data::Tdm_datenbank& dm);
    void druckerSetzen(report::Drucksystem& drucker) { m_drucker = &drucker; }
    // ESC followed by the codes of the four code fields that hold an integer.
    static QByteArray Code(const basis::Einstellungen& e);
    // Finds the receipt printer before the database is locked.
    void vorbereiten() override;
    // Sends the code; never raises. False when the drawer could not be reached.
    bool oeffnen() override;
    // Empty while the drawer works; else why it did not open.
    const QString& hinweis() const { return m_hinweis; }

  signals:
    void hinweisGeaendert(const QString& text);

  private:
    void melden(const QString& text);

    const basis::Einstellungen& m_e;
    report::Drucksystem* m_drucker;
    data::Tdm_datenbank& m_dm;
    std::optional<report::Route> m_route;
    QString m_hinweis;
};

} // namespace peripherals

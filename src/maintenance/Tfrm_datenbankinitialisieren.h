#pragma once
#include "maintenance/Datenbankinitialisierung.h"

#include <QDialog>
#include <QMap>

class QCheckBox;

namespace shell {
class Kasse;
}

namespace maintenance {

// "Datenbank leeren": a button per group of tables, a done-marker beside each,
// and "Alle Daten löschen" for every group in order.
class Tfrm_datenbankinitialisieren : public QDialog {
    Q_OBJECT
public:
    Tfrm_datenbankinitialisieren(shell::Kasse& kasse, QWidget* eltern = nullptr);

    // "Datenbank leeren für Neubeginn" on the article tab: asks, writes the
    // audit entry, backs up into "Sicherungen" and shows the form.
    static void oeffnen(shell::Kasse& kasse, QWidget* eltern);

private:
    void gruppeLaufen(Loeschgruppe g);
    void allesLoeschen();
    Datenbankinitialisierung initialisierung();

    shell::Kasse& m_kasse;
    QMap<Loeschgruppe, QCheckBox*> m_haken;
};

} // namespace maintenance

#pragma once
#include "shell/Einrichtung.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;

namespace shell {

class Kasse;

// "Einrichtung der Kasse": the form of the first start of a real shop. It asks
// for the company data, the country, the administration PIN and the receipt
// printer; the rules and the writing are Einrichtung's. "Abbrechen" changes
// nothing, and the form comes again at the next start.
class Tfrm_einrichtung : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_einrichtung(Kasse& kasse, QWidget* eltern = nullptr);

    Einrichtung::Daten daten() const;
    void btn_einrichtung_okClick();

private:
    void landGeaendert();

    Kasse& m_kasse;
    QStringList m_drucker;
    QHash<QString, QLineEdit*> m_felder; // by object name
    QComboBox* m_land = nullptr;
    QComboBox* m_druckerWahl = nullptr;
    QLabel* m_steuernummerTitel = nullptr;
    QLabel* m_uidTitel = nullptr;
};

} // namespace shell

#pragma once
#include <QDialog>

namespace shell {
class Kasse;
}

namespace rksv {

// "Art des Nullbeleg wählen": one button per special receipt and "Abbrechen".
class Tfrm_nullbelegwaehlen : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrm_nullbelegwaehlen(QWidget* eltern = nullptr);
    // The chosen receipt, 1 to 5; -1 when the dialog was closed otherwise.
    int wahl() const { return m_wahl; }
    // Shows the dialog modally and returns the choice.
    static int waehlen(QWidget* eltern);

  private:
    int m_wahl = -1;
};

// The register's button "Null- Belege": register id, choice, confirmation,
// the receipt, the done message.
void btn_nullbelegeClick(QWidget* eltern, shell::Kasse& kasse);

} // namespace rksv

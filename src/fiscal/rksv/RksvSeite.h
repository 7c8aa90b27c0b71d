#pragma once
#include "shell/Reiter.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace rksv {

// The settings page "RKSV 2017" (ts_rksv): the switch, the register id, the
// card's data, the QR size, "neue Karte" and the hidden "RKSV Füllen".
class RksvSeite : public shell::Reiter {
    Q_OBJECT
  public:
    explicit RksvSeite(shell::Kasse& kasse, QWidget* eltern = nullptr);

    void btn_neuekarteClick();
    void btn_rksvfuellenClick();
    void btn_karte_pruefenClick();
    void sw_rksv2017Click(bool an);

  private:
    void karteAnzeigen();
    void zustandAnzeigen();

    shell::Kasse& m_kasse;
    QPlainTextEdit *m_zertifikat, *m_aussteller, *m_gueltigkeit;
    QLabel* m_gueltigBis;
    QLabel* m_zustand;
    QCheckBox* m_schalter;
};

} // namespace rksv

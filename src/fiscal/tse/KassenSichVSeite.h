#pragma once
#include "shell/Reiter.h"

class QCheckBox;
class QDateEdit;
class QDialog;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace shell {
class Kasse;
}

namespace tse {

// The settings page "TSE-KassenSichV" (ts_kassensichv): the switch, the
// device settings (editable only while the TSE is not running), what the
// device reported at its start, and the export.
class KassenSichVSeite : public shell::Reiter {
    Q_OBJECT
  public:
    explicit KassenSichVSeite(shell::Kasse& kasse, QWidget* eltern = nullptr);

    void btn_neuekarte2Click();
    void btn_tse_exportClick();

  private:
    void anzeigen();
    void wartenZeigen(const QString& text);
    void wartenSchliessen();

    shell::Kasse& m_kasse;
    QCheckBox* m_schalter;
    QGroupBox* m_panel;
    QLabel* m_status;
    QDateEdit* m_ablauf;
    QProgressBar* m_speicher;
    QPlainTextEdit* m_publicKey;
    QPlainTextEdit* m_zertifikat;
    QDialog* m_warten = nullptr;
};

} // namespace tse

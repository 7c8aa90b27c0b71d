#pragma once
#include "shell/Reiter.h"

class QComboBox;
class QElapsedTimer;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
namespace shell {
class Kasse;
}
namespace maintenance {
class SqlPanel;
}

namespace masterdata {

// The tab "Artikel anlegen": the buttons to the article and exhibitor forms,
// the article import from a delimited text file, and the hidden SQL panel.
class ArtikelReiter : public shell::Reiter {
    Q_OBJECT
  public:
    explicit ArtikelReiter(shell::Kasse& kasse, QWidget* eltern = nullptr);

    void starten() override;
    void betreten() override;

    void btn_artikelClick();
    void btn_AustellerClick();
    // "Artikelimport starten".
    void btn_uebergebenClick();
    void dateiWaehlen();

  private:
    void ausstellerLaden();

    shell::Kasse& m_kasse;
    QLineEdit* m_datei;
    QComboBox* m_aussteller;
    QComboBox* m_zeichensatz;
    QPushButton* m_start;
    QProgressBar* m_fortschritt;
    QLabel *m_satz, *m_satzanzahl, *m_status, *m_ergebnis;
    QPlainTextEdit* m_protokoll;
    maintenance::SqlPanel* m_sql;
};

} // namespace masterdata

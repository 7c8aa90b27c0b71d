#pragma once
#include "shell/Reiter.h"

class QComboBox;

namespace peripherals {

// The settings page "Kundendisplay" (ts_display): the display switch, the
// serial display's port, the display printer, the welcome texts and their
// delay, and (service settings) the cash drawer's code and options.
class DisplaySeite : public shell::Reiter {
    Q_OBJECT
  public:
    explicit DisplaySeite(shell::Kasse& kasse, QWidget* eltern = nullptr);
    void starten() override;

  private:
    void druckerFuellen();
    void papiereFuellen(const QString& drucker);

    shell::Kasse& m_kasse;
    QComboBox *m_drucker, *m_papier, *m_zufuhr;
};

// The settings page "Barcodescanner" (ts_scanner): the scanner switch, the
// key interval of a scan (service setting) and the in-store barcode prefixes.
class ScannerSeite : public shell::Reiter {
    Q_OBJECT
  public:
    explicit ScannerSeite(shell::Kasse& kasse, QWidget* eltern = nullptr);
};

} // namespace peripherals

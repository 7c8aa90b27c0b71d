#pragma once
#include "shell/Reiter.h"

#include <QDialog>
#include <QPointer>

class QComboBox;

namespace closing {

// The settings page "BON-Drucker" (ts_drucker): the receipt printer with the
// papers and bins of the chosen printer, copies, the receipt's header and
// closing lines with their tick boxes, RTF archive, tickets, paper width, and
// the layout designer.
class DruckerSeite : public shell::Reiter {
    Q_OBJECT
  public:
    explicit DruckerSeite(shell::Kasse& kasse, QWidget* eltern = nullptr);
    ~DruckerSeite() override;

    void starten() override;
    // Opens the layout chosen in cb_reports in the designer (a window of its own).
    void btn_designerClick();
    QDialog* designer() const { return m_designer; }

  private:
    // The printer list, with the configured printer even when it is not installed.
    void druckerFuellen();
    // Papers and bins of the printer; the first of each is chosen when asked.
    void papiereFuellen(const QString& drucker, bool ersteWaehlen);

    shell::Kasse& m_kasse;
    QComboBox *m_drucker, *m_papier, *m_zufuhr, *m_reports;
    QPointer<QDialog> m_designer;
};

} // namespace closing

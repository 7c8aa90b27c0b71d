#pragma once
#include <QDialog>

namespace closing {

// Where a report goes, as the report target dialog left it: 0 cancelled,
// 1 print, 2 preview. Keeps its value until the dialog is shown again.
extern int Druckziel;

// The report target dialog "Druck": three large buttons that set Druckziel
// and close it. Callers show it modally and read Druckziel afterwards.
class Tfrm_reportzielauswahl : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrm_reportzielauswahl(QWidget* eltern = nullptr);
    // Shows the dialog modally; the chosen target.
    static int fragen(QWidget* eltern = nullptr);
};

} // namespace closing

#pragma once
#include "closing/Abrechnungsberichte.h"

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QSpinBox;

namespace report {
class Drucksystem;
}

namespace closing {

// The print dialog "Drucken" of the closing reports: the installed printers
// (and the PDF printer), the one used last preselected, else the receipt printer.
class Tfrm_druckdialog : public QDialog {
    Q_OBJECT
public:
    Tfrm_druckdialog(const report::Drucksystem& drucker, const QString& vorgabe, QWidget* eltern = nullptr);
    Druckwahl wahl() const;
    // Shows the dialog modally; nullopt when cancelled.
    static std::optional<Druckwahl> fragen(const report::Drucksystem& drucker, const QString& vorgabe,
                                           QWidget* eltern = nullptr);

private:
    QComboBox* m_drucker;
    QSpinBox* m_kopien;
};

} // namespace closing

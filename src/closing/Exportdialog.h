#pragma once
#include "closing/Export.h"

#include <QDialog>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace closing {

// The export of a list: format (text with ";" or tabs, HTML, PDF), character
// set (ANSI or UTF-8), whether the column titles come first, and the file.
// Each list remembers its last choices for the run under its key
// ("Export Artikeljournal").
class Exportdialog : public QDialog {
    Q_OBJECT
public:
    Exportdialog(const QString& schluessel, const QString& vorschlag, QWidget* eltern = nullptr);
    Exportoptionen optionen() const;
    QString datei() const;

    // Asks and exports the model; false when cancelled.
    static bool exportieren(QWidget* eltern, const QAbstractItemModel& modell, const QString& schluessel,
                            const QString& titel, const QString& ordner);

private:
    void formatGewaehlt();
    QString m_schluessel;
    QComboBox* m_format;
    QComboBox* m_zeichensatz;
    QCheckBox* m_titelzeile;
    QLineEdit* m_datei;
    QLabel* m_status;
};

} // namespace closing

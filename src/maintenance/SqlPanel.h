#pragma once
#include <QGroupBox>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;
namespace shell {
class Kasse;
}

namespace maintenance {

class Ergebnismodell;

// The service panel for SQL statements on the main database: a select shows
// its rows, an update or insert runs (only with "Daten veränderbar"), and the
// rows shown can be exported as text. Hidden until the service key shows it.
class SqlPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit SqlPanel(shell::Kasse& kasse, QWidget* eltern = nullptr);

    void btn_ausfuehrenClick();
    void btn_updateClick();
    // Asks for the file (default "Export.TXT") unless one is given.
    void btn_SQLExportClick(const QString& datei = {});
    int zeilen() const;

  private:
    QString befehl() const;

    shell::Kasse& m_kasse;
    QPlainTextEdit* m_befehl;
    QTableView* m_grid;
    Ergebnismodell* m_modell;
    QPushButton* m_update;
    QCheckBox* m_live;
};

} // namespace maintenance

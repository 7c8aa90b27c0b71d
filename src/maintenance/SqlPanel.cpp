/*
 * Builds the SQL group box: an editor for one statement, buttons that run it as a select, run it
 * for its effect or export it, and a read-only grid fed by Ergebnismodell. A select reads every
 * row from a cursor on the main connection of Kasse's database into memory, then hands them to the
 * model in one reset. The update path steps the statement to its end, drops the connection's
 * prepared statements and signals changed master data through Kasse. Export runs the editor's text
 * again through TExportSqlAnAscii and writes the result to a file.
 */
#include "maintenance/SqlPanel.h"

#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Datentransfer.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using basis::Tfrm_strings;

namespace maintenance {

// The rows of the last select, read-only.
class Ergebnismodell : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    // Swaps in new headers and rows between a begin and end reset, so attached views drop every
    // old index before they read the new counts.
    void setzen(QStringList spalten, QList<data::Zeile> zeilen) {
        beginResetModel();
        m_spalten = std::move(spalten);
        m_zeilen = std::move(zeilen);
        endResetModel();
    }
    // The model is a flat table: a valid parent has no children, so only the root reports rows and
    // columns.
    int rowCount(const QModelIndex& i = {}) const override { return i.isValid() ? 0 : int(m_zeilen.size()); }
    int columnCount(const QModelIndex& i = {}) const override {
        return i.isValid() ? 0 : int(m_spalten.size());
    }
    QVariant data(const QModelIndex& i, int rolle) const override {
        if (rolle != Qt::DisplayRole) return {};
        // Assumes the view asks only for indexes inside rowCount and columnCount; each cell is
        // found by the row and then by the column position.
        return m_zeilen.at(i.row())[i.column()];
    }
    QVariant headerData(int s, Qt::Orientation o, int rolle) const override {
        if (rolle != Qt::DisplayRole) return {};
        // Columns are titled by name, and value() yields an empty title past the end; rows are
        // numbered from 1, so row 0 shows 1.
        return o == Qt::Horizontal ? QVariant(m_spalten.value(s)) : QVariant(s + 1);
    }

  private:
    QStringList m_spalten;
    QList<data::Zeile> m_zeilen;
};

SqlPanel::SqlPanel(shell::Kasse& kasse, QWidget* eltern)
    : QGroupBox(QStringLiteral("SQL"), eltern), m_kasse(kasse), m_befehl(new QPlainTextEdit(this)),
      m_grid(new QTableView(this)), m_modell(new Ergebnismodell(this)) {
    setObjectName(QStringLiteral("pnl_sql"));
    m_befehl->setObjectName(QStringLiteral("me_befehl"));
    m_befehl->setPlainText(QStringLiteral("select * from Protokoll"));
    m_befehl->setMaximumHeight(90);
    m_grid->setObjectName(QStringLiteral("gr_sql"));
    m_grid->setModel(m_modell);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);

    auto* ausfuehren = new QPushButton(QStringLiteral("Select ausführen"), this);
    ausfuehren->setObjectName(QStringLiteral("btn_ausfuehren"));
    m_update = new QPushButton(QStringLiteral("Update/Insert ausführen"), this);
    m_update->setObjectName(QStringLiteral("btn_update"));
    m_update->setVisible(false);
    auto* exportieren = new QPushButton(QStringLiteral("Export"), this);
    exportieren->setObjectName(QStringLiteral("btn_SQLExport"));
    m_live = new QCheckBox(QStringLiteral("Daten veränderbar"), this);
    m_live->setObjectName(QStringLiteral("cb_live"));
    m_live->setVisible(false);
    // Every click handler runs inside shell::sicher, with this panel passed as the first argument.
    connect(ausfuehren, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_ausfuehrenClick(); }); });
    connect(m_update, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_updateClick(); }); });
    connect(exportieren, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_SQLExportClick(); }); });

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(ausfuehren);
    knoepfe->addWidget(m_update);
    knoepfe->addWidget(exportieren);
    knoepfe->addWidget(m_live);
    knoepfe->addStretch(1);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_befehl);
    l->addLayout(knoepfe);
    l->addWidget(m_grid, 1);
}

QString SqlPanel::befehl() const {
    return m_befehl->toPlainText().trimmed();
}

int SqlPanel::zeilen() const {
    return m_modell->rowCount();
}

void SqlPanel::btn_ausfuehrenClick() {
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    try {
        // Typed statements are not kept among the prepared ones.
        data::Cursor c = m_kasse.datenbank().haupt().cursor(befehl());
        QList<data::Zeile> zeilen;
        // All rows are fetched before the model is touched, so a failure midway never leaves the
        // grid half-filled.
        while (c.naechste())
            zeilen << c.zeile();
        m_modell->setzen(c.spalten(), std::move(zeilen));
    } catch (const basis::Fehler& f) {
        // Empties the grid so that rows of an earlier select are not mistaken for this statement's
        // result.
        m_modell->setzen({}, {});
        shell::Meldungen::fehler(this, Tfrm_strings::text("sm_23") + f.text());
    }
}

void SqlPanel::btn_updateClick() {
    data::Verbindung& v = m_kasse.datenbank().haupt();
    try {
        data::Cursor c = v.cursor(befehl());
        // The rows are discarded; stepping to the end makes the statement run to completion.
        while (c.naechste()) {
        }
    } catch (const basis::Fehler& f) {
        shell::Meldungen::fehler(this, Tfrm_strings::text("sm_23") + f.text());
        // On failure the prepared statements stay in place and no change is signalled.
        return;
    }
    v.anweisungenVerwerfen(); // the statement may have changed a table's columns
    // Announced only after the statement ran without a Fehler.
    emit m_kasse.stammdatenGeaendert();
    shell::Meldungen::zeigen(this, Tfrm_strings::text("sm_22"));
}

void SqlPanel::btn_SQLExportClick(const QString& vorgabe) {
    // Nothing is exported while the grid is empty, whether no select ran, it failed or it returned
    // no rows.
    if (m_modell->rowCount() == 0) return;
    QString datei = vorgabe;
    if (datei.isEmpty())
        datei = QFileDialog::getSaveFileName(this, QStringLiteral("Export"),
                                             QDir::home().filePath(QStringLiteral("Export.TXT")),
                                             QStringLiteral("Textdateien (*.txt *.TXT);;Alle Dateien (*)"));
    // An empty name at this point means the dialog was cancelled.
    if (datei.isEmpty()) return;
    TExportSqlAnAscii exp;
    exp.DateiSetzen(datei);
    exp.verbindung = &m_kasse.datenbank().haupt();
    exp.inTransaktion = false; // reading only
    // The export runs the editor's current text again rather than writing the rows held by the
    // model, so edits made after the last select change what is written.
    exp.sql = befehl();
    // Each row is formatted by SqlExportZeile; the second argument is ignored.
    exp.zeilenschreiber = [](const data::Zeile& z, int) { return SqlExportZeile(z); };
    exp.zeichensatz = Zeichensatz::Windows1252;
    exp.abschlussmeldung = true;
    const Laufergebnis r = exp.ausfuehren();
    if (r.erfolgreich)
        shell::Meldungen::zeigen(this, r.meldung);
    else
        shell::Meldungen::fehler(this, r.meldung);
}

} // namespace maintenance

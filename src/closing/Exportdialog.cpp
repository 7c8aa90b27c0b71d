/*
 * Dialog that collects export options and a target file, then runs Exportieren on a list model.
 * The static exportieren builds the dialog and repeats exec until the user cancels or gives a
 * file. It exports, and only after success it stores the options and the file in a hash that lasts
 * for the process, under the list's key. The next dialog for that key starts from them.
 * formatGewaehlt keeps the file extension in step with the format, and optionen reads the controls
 * back into an Exportoptionen.
 */
#include "closing/Exportdialog.h"

#include "shell/Meldungen.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace closing {

namespace {
// One remembered choice: the options as they were exported, and the file name.
struct Wahl {
    Exportoptionen optionen;
    QString datei;
};
// The last choices of each list, for this run.
QHash<QString, Wahl>& letzte() {
    // Function-local static, created on first use and kept until the program ends; nothing of it
    // is written to disk.
    static QHash<QString, Wahl> h;
    return h;
}
// Order of the format combo; each item carries its format as int, which optionen converts back.
const std::pair<Exportformat, const char*> kFormate[] = {
    {Exportformat::Csv, "Text, Felder durch \";\" getrennt (*.csv)"},
    {Exportformat::Txt, "Text, Felder durch Tabulator getrennt (*.txt)"},
    {Exportformat::Html, "HTML-Tabelle (*.html)"},
    {Exportformat::Pdf, "PDF (*.pdf)"},
};
} // namespace

Exportdialog::Exportdialog(const QString& schluessel, const QString& vorschlag, QWidget* eltern)
    : QDialog(eltern), m_schluessel(schluessel), m_format(new QComboBox(this)), m_zeichensatz(new QComboBox(this)),
      m_titelzeile(new QCheckBox(QStringLiteral("Spaltentitel als erste Zeile"), this)), m_datei(new QLineEdit(this)),
      m_status(new QLabel(this)) {
    setObjectName(QStringLiteral("sm_export"));
    setWindowTitle(QStringLiteral("Export"));
    m_format->setObjectName(QStringLiteral("cb_exportformat"));
    for (const auto& [f, text] : kFormate) m_format->addItem(QString::fromUtf8(text), int(f));
    m_zeichensatz->setObjectName(QStringLiteral("cb_zeichensatz"));
    // The item data true or false is what optionen reads as ansi; index 0 is ANSI and index 1
    // UTF-8, which the restore below relies on.
    m_zeichensatz->addItem(QStringLiteral("ANSI (Windows-1252)"), true);
    m_zeichensatz->addItem(QStringLiteral("UTF-8"), false);
    m_titelzeile->setObjectName(QStringLiteral("cb_titelzeile"));
    m_datei->setObjectName(QStringLiteral("ed_exportdatei"));
    m_status->setObjectName(QStringLiteral("lbl_exportstatus"));
    auto* waehlen = new QToolButton(this);
    waehlen->setObjectName(QStringLiteral("btn_exportdatei"));
    waehlen->setText(QStringLiteral("…"));
    connect(waehlen, &QToolButton::clicked, this, [this] {
        const QString d = QFileDialog::getSaveFileName(this, QStringLiteral("Export"), datei());
        // Cancelling the file dialog returns an empty string and leaves the field as it was.
        if (!d.isEmpty()) m_datei->setText(d);
    });

    // Without a remembered choice the defaults apply (CSV, ANSI, no title record) together with
    // the suggested file.
    const Wahl w = letzte().value(schluessel, Wahl{Exportoptionen{}, vorschlag});
    m_format->setCurrentIndex(m_format->findData(int(w.optionen.format)));
    m_zeichensatz->setCurrentIndex(w.optionen.ansi ? 0 : 1);
    m_titelzeile->setChecked(w.optionen.titelzeile);
    m_datei->setText(w.datei);
    // Connected only after the restore, so setting the remembered format does not rename the
    // restored file.
    connect(m_format, &QComboBox::currentIndexChanged, this, &Exportdialog::formatGewaehlt);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Format"), m_format);
    form->addRow(QStringLiteral("Zeichensatz"), m_zeichensatz);
    form->addRow(QString(), m_titelzeile);
    auto* dateiZeile = new QHBoxLayout;
    dateiZeile->addWidget(m_datei, 1);
    dateiZeile->addWidget(waehlen);
    form->addRow(QStringLiteral("Datei"), dateiZeile);
    auto* knoepfe = new QDialogButtonBox(this);
    auto* los = knoepfe->addButton(QStringLiteral("Exportieren"), QDialogButtonBox::AcceptRole);
    los->setObjectName(QStringLiteral("btn_exportieren"));
    auto* abbrechen = knoepfe->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    abbrechen->setObjectName(QStringLiteral("btn_abbrechen"));
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addWidget(m_status);
    l->addWidget(knoepfe);
}

void Exportdialog::formatGewaehlt() {
    // The file follows the format's extension.
    const QFileInfo f(datei());
    // A path with no file name part, such as an empty field or one ending in a separator, is left
    // alone.
    if (f.fileName().isEmpty()) return;
    // completeBaseName drops only the last suffix: dir/Artikeljournal.csv becomes
    // dir/Artikeljournal.pdf when PDF is chosen, and a.b.csv becomes a.b.pdf.
    m_datei->setText(QDir(f.path()).filePath(f.completeBaseName() + u'.' + Endung(optionen().format)));
}

// titel and waehrung keep their defaults here; exportieren sets the title from its caller.
Exportoptionen Exportdialog::optionen() const {
    Exportoptionen o;
    o.format = Exportformat(m_format->currentData().toInt());
    o.ansi = m_zeichensatz->currentData().toBool();
    o.titelzeile = m_titelzeile->isChecked();
    return o;
}

// Surrounding spaces are trimmed, so a field of only spaces counts as empty.
QString Exportdialog::datei() const { return m_datei->text().trimmed(); }

bool Exportdialog::exportieren(QWidget* eltern, const QAbstractItemModel& modell, const QString& schluessel,
                               const QString& titel, const QString& ordner) {
    // The suggestion is the title with .csv in the given folder; it is shown only when no choice
    // is remembered for the key.
    const QString vorschlag = QDir(ordner).filePath(titel + QStringLiteral(".csv"));
    Exportdialog d(schluessel, vorschlag, eltern);
    // After the empty-file message exec runs again, so the dialog stays until a file is given or
    // it is cancelled.
    while (d.exec() == QDialog::Accepted) {
        if (d.datei().isEmpty()) {
            shell::Meldungen::zeigen(&d, QStringLiteral("Bitte eine Datei angeben."));
            continue;
        }
        Exportoptionen o = d.optionen();
        o.titel = titel;
        d.m_status->setText(QStringLiteral("Exportiere %1 Zeilen …").arg(modell.rowCount()));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            Exportieren(modell, o, d.datei());
        } catch (...) {
            // The wait cursor is restored before rethrowing, so a failed export does not leave it
            // set, and no choice is remembered then.
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        // Stored only after a successful write, with the options as exported, title included.
        letzte().insert(schluessel, Wahl{o, d.datei()});
        shell::Meldungen::zeigen(eltern, QStringLiteral("%1 Zeilen exportiert:\r%2").arg(modell.rowCount()).arg(d.datei()));
        return true;
    }
    return false;
}

} // namespace closing

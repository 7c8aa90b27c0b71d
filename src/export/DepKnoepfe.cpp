/*
 * Builds the export buttons of two tabs and runs each export inside shell::sicher. DepKnoepfe's FA
 * button writes the DEP of the period the closing list reports through the `zeitraum` callback.
 * Its DEP button writes the register's whole DEP up to today, and its CSV button writes the
 * sale-row text file; the two DEP buttons show the export message and then the check.
 * DsfinvkGruppe binds its folder and range edits to settings and runs the DSFinV-K export with a
 * progress bar, preferring the live TSE's data over stored values.
 */
#include "export/DepKnoepfe.h"

#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "export/Dep.h"
#include "export/Dsfinvk.h"
#include "fiscal/tse/Betrieb.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace exporte {

namespace {

// Sets the object name and returns the same pointer, so a widget is created and named in one
// expression.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The check's result: a failure is a warning that names the receipts.
void pruefungZeigen(QWidget* eltern, const Pruefergebnis& p, const QString& titel) {
    const QString text = p.bericht(titel);
    // A failed check is shown as an error, cut to 2000 characters so a long list of receipts still
    // fits.
    if (p.ok())
        shell::Meldungen::zeigen(eltern, text);
    else
        shell::Meldungen::fehler(eltern, text.left(2000));
}

} // namespace

DepKnoepfe::DepKnoepfe(shell::Kasse& kasse, std::function<std::optional<Listenzeitraum>()> zeitraum, QWidget* eltern)
    : QWidget(eltern), m_kasse(kasse), m_zeitraum(std::move(zeitraum)) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // FA is kept as a member because its visibility changes after construction.
    m_fa = benannt(new QPushButton(QStringLiteral("FA"), this), "btn_finanzamt");
    auto* dep = benannt(new QPushButton(QStringLiteral("DEP Export"), this), "btn_dep_export");
    dep->setToolTip(QStringLiteral("RKSV-Datenerfassungsprotokoll der Kasse seit dem Startbeleg, mit Prüfung"));
    auto* csv = benannt(new QPushButton(QStringLiteral("Verkaufszeilen CSV"), this), "btn_verkaufszeilen_csv");
    csv->setToolTip(QStringLiteral("Alle Zeilen der Barverkäufe als Textdatei (kein DEP)"));
    l->addWidget(m_fa);
    l->addWidget(dep);
    l->addWidget(csv);
    connect(m_fa, &QPushButton::clicked, this, &DepKnoepfe::btn_finanzamtClick);
    connect(dep, &QPushButton::clicked, this, &DepKnoepfe::btn_dep_exportClick);
    connect(csv, &QPushButton::clicked, this, &DepKnoepfe::btn_verkaufszeilen_csvClick);
    // Only the RKSV switch affects the FA button, so changes to other settings are ignored.
    connect(&kasse.einstellungen(), &basis::Einstellungen::geaendert, this, [this](const QString& schluessel) {
        if (schluessel == QLatin1String("sw_rksv2017.StateOn")) sichtbarkeit();
    });
    // Applies the current setting once at construction.
    sichtbarkeit();
}

void DepKnoepfe::sichtbarkeit() {
    m_fa->setVisible(m_kasse.einstellungen().an(QStringLiteral("sw_rksv2017.StateOn")));
}

void DepKnoepfe::btn_finanzamtClick() {
    // A missing callback counts like a closed list, and nothing happens.
    const std::optional<Listenzeitraum> z = m_zeitraum ? m_zeitraum() : std::nullopt;
    if (!z) return; // the closing list is not open
    shell::sicher(this, [this, &z] {
        // Uses the register settings and the shown period, with the file in Sicherungen under the
        // data folder.
        const DepAuftrag a = DepAuftragAus(m_kasse.einstellungen(), m_kasse.datenordner(), z->von, z->bis);
        const DepErgebnis r = DepExport(m_kasse.datenbank()).ausfuehren(a);
        shell::Meldungen::zeigen(window(), r.meldung);
        pruefungZeigen(window(), r.pruefung, QStringLiteral("Prüfung des DEP-Exports"));
    });
}

void DepKnoepfe::btn_dep_exportClick() {
    shell::sicher(this, [this] {
        // Covers the register id's first signed receipt through today, and throws when no signed
        // receipt exists.
        const DepAuftrag a =
            DepAuftragGesamt(m_kasse.datenbank(), m_kasse.einstellungen(), m_kasse.datenordner(), QDate::currentDate());
        const DepErgebnis r = DepExport(m_kasse.datenbank()).ausfuehren(a);
        shell::Meldungen::zeigen(window(), r.meldung);
        pruefungZeigen(window(), r.pruefung, QStringLiteral("Prüfung des DEP-Exports"));
    });
}

void DepKnoepfe::btn_verkaufszeilen_csvClick() {
    shell::sicher(this, [this] {
        // A fixed path, so each run overwrites the previous file.
        const QString datei =
            QDir(m_kasse.datenordner()).filePath(QStringLiteral("Sicherungen/Barverkaeufe_Zeilen.csv"));
        const maintenance::Laufergebnis r = Dep131Schreiben(m_kasse.datenbank(), datei);
        // Failures come back in the result rather than as exceptions, and the message is shown
        // with the prefix "SQL Error".
        if (!r.erfolgreich) {
            shell::Meldungen::fehler(window(), QStringLiteral("SQL Error ") + r.meldung);
            return;
        }
        // The file opens in the system's viewer only when the run is not unattended.
        if (!shell::Meldungen::unbeaufsichtigt()) QDesktopServices::openUrl(QUrl::fromLocalFile(datei));
    });
}

DsfinvkGruppe::DsfinvkGruppe(shell::Kasse& kasse, QWidget* eltern)
    : QGroupBox(QStringLiteral("DSFinV-K"), eltern), m_kasse(kasse) {
    setObjectName(QStringLiteral("pnl_dsfinv"));
    // Empty range settings are filled with today before the edits are bound, so the fields show a
    // date from the first use.
    basis::Einstellungen& e = kasse.einstellungen();
    // Today on first use.
    for (const char* s : {"ed_dsfinv_von.Text", "ed_dsfinv_bis.Text"})
        if (e.text(QLatin1String(s)).trimmed().isEmpty())
            e.setzen(QLatin1String(s), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    auto* form = new QFormLayout(this);
    // Each field is a line edit named after its setting and bound through EinstellungBinder on its
    // Text property.
    auto feld = [&](const char* name, const char* titel) {
        auto* ed = benannt(new QLineEdit(this), name);
        shell::EinstellungBinder::binden(ed, e, "Text");
        form->addRow(QString::fromUtf8(titel), ed);
    };
    feld("ed_dsfinv", "Exportordner");
    feld("ed_dsfinv_von", "Von");
    feld("ed_dsfinv_bis", "Bis");
    m_fortschritt = benannt(new QProgressBar(this), "pb_dsfinv_export");
    form->addRow(m_fortschritt);
    auto* knopf = benannt(new QPushButton(QStringLiteral("Export DSFinV-K"), this), "btn_dsfinv_export");
    connect(knopf, &QPushButton::clicked, this, &DsfinvkGruppe::btn_dsfinv_exportClick);
    form->addRow(knopf);
}

void DsfinvkGruppe::btn_dsfinv_exportClick() {
    shell::sicher(this, [this] {
        basis::Einstellungen& e = m_kasse.einstellungen();
        DsfinvkAuftrag a = DsfinvkAuftragAus(e);
        const tse::Geraetedaten& d = m_kasse.tse().daten();
        // The device's own answer wins; without it, what its last start stored.
        if (!d.publicKey.isEmpty()) a.tse.publicKey = d.publicKey;
        if (!d.zertifikat.isEmpty()) a.tse.zertifikat = d.zertifikat;
        if (!d.seriennummer.isEmpty()) a.tse.seriennummer = d.seriennummer;
        // TsedatenErgaenzen receives the data after these overrides.
        a.tse = TsedatenErgaenzen(a.tse, m_kasse.datenbank(), a);
        const Exportergebnis r =
            DsfinvkExport(m_kasse.datenbank(), e).ausfuehren(a, [this](const maintenance::Fortschritt& f) {
                m_fortschritt->setFormat(f.status + QStringLiteral(" %p%"));
                // The maximum is at least 1, because a 0..0 range would turn the bar into a busy
                // indicator.
                m_fortschritt->setRange(0, std::max(1, f.gesamt));
                m_fortschritt->setValue(f.aktuell);
                // Repaints the bar during the export while ignoring clicks and keys.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        shell::Meldungen::zeigen(window(), r.meldung);
        // A non-empty hint is shown as a separate error after the export message.
        if (!r.hinweis.isEmpty()) shell::Meldungen::fehler(window(), r.hinweis);
        pruefungZeigen(window(), r.pruefung, QStringLiteral("Prüfung des DSFinV-K-Exports"));
    });
}

} // namespace exporte

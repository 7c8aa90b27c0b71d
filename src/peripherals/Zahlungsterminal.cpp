/*
 * Drives the card terminal by writing a job into the ZvtSchluessel key and running the driver
 * program that the key names. bezahlen and ausfuehren each check that the key is there, write
 * their job and call treiberAusfuehren, whose exit code and text decide the outcome.
 * konfigurationPruefen reports the same preconditions as text without running anything. Settings
 * are read from the shared Einstellungen for each job, so a change applies to the next payment.
 */
#include "peripherals/Zahlungsterminal.h"

#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "data/ExecuteAndWait.h"
#include "data/Tdm_datenbank.h"
#include "peripherals/ZvtAuftrag.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

using namespace basis;

namespace peripherals {

namespace {

// Our driver ships beside the register; "--installieren" writes "START".
const char* const kTreiber = "orvenpos-zvt";

// Spaces around the number are allowed, and any other text that is not an integer raises Fehler
// quoting the raw text: " 3 " gives 3, "3a" raises.
int kassennummer(const Einstellungen& e) {
    bool ok = false;
    const QString text = e.text(QStringLiteral("ed_kassanummer.Text"));
    const int nr = text.trimmed().toInt(&ok);
    if (!ok) throw Fehler(QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert").arg(text));
    return nr;
}

} // namespace

Zahlungsterminal::Zahlungsterminal(data::Tdm_datenbank& dm, const Einstellungen& e) : m_dm(dm), m_e(e) {}

QString Zahlungsterminal::nichtInstalliert() {
    const QString programm = QDir(Datenordner::programmordner()).filePath(QLatin1String(kTreiber));
    return QLatin1String(kTreiber) + QStringLiteral(" ist nicht installiert. Bitte mit \"") + programm +
           QStringLiteral(" --installieren\" installieren!");
}

QString Zahlungsterminal::konfigurationPruefen() const {
    if (!ZvtSchluessel::vorhanden()) return nichtInstalliert();
    const QString pfad = ZvtSchluessel::treiberpfad();
    // A START entry holding only spaces counts as no program.
    if (pfad.trimmed().isEmpty())
        return QStringLiteral("Kartenterminal: kein Treiberprogramm eingetragen (\"START\" in %1)")
            .arg(ZvtSchluessel::datei());
    const QFileInfo info(pfad);
    // A directory, or a file without execute permission, at that path fails as well.
    if (!info.isFile() || !info.isExecutable())
        return QStringLiteral("Kartenterminal: Treiberprogramm %1 nicht gefunden").arg(pfad);
    return {};
}

Zahlungsterminal::Lauf Zahlungsterminal::treiberAusfuehren() const {
    Lauf l;
    const QString pfad = ZvtSchluessel::treiberpfad();
    if (pfad.trimmed().isEmpty()) {
        l.text = QStringLiteral("Kein Treiberprogramm eingetragen (\"START\" fehlt)");
        return l;
    }
    // The window repaints meanwhile; the register's controls are locked by its caller.
    l.code = data::ExecuteAndWait(QStringLiteral("open"), pfad, QString(), 5, QString());
    if (l.code == -1) l.text = QStringLiteral("Treiberprogramm %1 kann nicht gestartet werden").arg(pfad);
    // Only a job that ran leaves a result; after -1 the key still holds the last one's.
    else if (l.code != 0)
        l.text = ZvtSchluessel::ergebnisText();
    return l;
}

kasse::Kartenterminal::Antwort Zahlungsterminal::bezahlen(Geld betrag) {
    if (!ZvtSchluessel::vorhanden()) {
        const QString text = nichtInstalliert();
        m_dm.protokoll(text);
        throw Fehler(text);
    }
    // The job carries the amount as a 32-bit integer, so a value outside the qint32 range is
    // refused before anything is written and the key never holds a cut-off amount.
    if (betrag.wert() > std::numeric_limits<qint32>::max() || betrag.wert() < std::numeric_limits<qint32>::min())
        throw Fehler(QStringLiteral("Betrag %1 ist für das Kartenterminal zu groß").arg(betrag.text()));
    // The register number is read while the job is built, so an invalid one throws from
    // kassennummer before the key is written or the driver runs.
    ZvtSchluessel::schreiben(Zahlungsauftrag(qint32(betrag.wert()), Terminalanschluss::ausEinstellungen(m_e),
                                             kassennummer(m_e),
                                             m_e.an(QStringLiteral("cb_zusaetzlicherTerminaldruck.Checked")),
                                             m_e.an(QStringLiteral("cb_dialogklein.Checked"))));
    const Lauf l = treiberAusfuehren();
    // An approved payment leaves no log entry; every other code is logged with the driver's text
    // and the code.
    if (l.code == 0) return {Ergebnis::Genehmigt, {}};
    const QString kopf = QStringLiteral("Fehler bei Terminalbezahlung!");
    m_dm.protokoll(kopf + l.text + QStringLiteral(" Fehlerkode:") + QString::number(l.code));
    // The cashier's text puts \r between the heading and the driver's text, the same as the
    // Kassenschnitt error.
    return {Ergebnis::Abgelehnt, kopf + QLatin1Char('\r') + l.text};
}

void Zahlungsterminal::ausfuehren(int kassa) {
    // Unlike bezahlen, a missing key here is only raised and is not written to the audit log.
    if (!ZvtSchluessel::vorhanden()) throw Fehler(nichtInstalliert());
    ZvtSchluessel::schreiben(Kassenschnittauftrag(Terminalanschluss::ausEinstellungen(m_e), kassa));
    const Lauf l = treiberAusfuehren();
    if (l.code != 0) throw Fehler(QStringLiteral("Fehler bei Kassenschnitt!\r") + l.text);
}

} // namespace peripherals

/*
 * Sends print jobs to installed CUPS printers through Qt, and hands everything routed to "PDF",
 * including printers that cannot be found, to the embedded PdfDrucksystem. route decides the
 * target first; drucken and rohDrucken then check route.pdf() and either delegate or print
 * themselves. Page sizes come from Qt's printer info, paper sources from the lpoptions command,
 * and raw data goes through the lp command. Failures while printing are thrown as
 * basis::DruckFehler.
 */
#include "report/CupsDrucksystem.h"

#include "basis/Fehler.h"
#include "report/Maler.h"
#include "report/Seiten.h"

#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

namespace report {

namespace {

// The paper sources of a CUPS printer are the choices of its "InputSlot" option.
QStringList eingabeschaechte(const QString& drucker) {
    // Runs lpoptions synchronously; a timeout after five seconds or a non-zero exit yields an
    // empty list, so only the default source is offered.
    QProcess p;
    p.start(QStringLiteral("lpoptions"), {QStringLiteral("-p"), drucker, QStringLiteral("-l")});
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
    for (const QString& zeile : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // A line such as "InputSlot/Paper Source: Auto *Tray1 Tray2" is split after the colon and
        // the star marking the current choice is removed, giving Auto, Tray1, Tray2.
        if (!zeile.startsWith(QLatin1String("InputSlot/"))) continue;
        QStringList namen;
        for (QString w : zeile.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            namen << w.remove(QLatin1Char('*'));
        return namen;
    }
    return {};
}

// Qt's CUPS engine takes extra job options as name/value pairs under this key.
constexpr auto kCupsOptionen = QPrintEngine::PrintEnginePropertyKey(QPrintEngine::PPK_CustomBase);

// An empty paper name or "Custom" in any case means no printer page size is looked up or set.
bool eigeneSeitengroesse(const QString& papier) {
    return papier.isEmpty() || papier.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0;
}

} // namespace

CupsDrucksystem::CupsDrucksystem(const QString& datenordner) : m_pdf(datenordner) {}

QStringList CupsDrucksystem::druckerListe() const {
    // "PDF" always comes first, ahead of the installed printers.
    return QStringList{kPdf} + QPrinterInfo::availablePrinterNames();
}

QStringList CupsDrucksystem::papiere(const QString& drucker) const {
    const Route r = route(drucker);
    if (r.pdf()) return m_pdf.papiere(drucker);
    // "Custom" leads the list so the layout's own page size can always be chosen.
    QStringList namen{QStringLiteral("Custom")};
    for (const QPageSize& g : QPrinterInfo::printerInfo(r.drucker).supportedPageSizes())
        namen << g.name();
    return namen;
}

QStringList CupsDrucksystem::zufuehrungen(const QString& drucker) const {
    const Route r = route(drucker);
    if (r.pdf()) return m_pdf.zufuehrungen(drucker);
    // kStandard leads the list; choosing it sends no InputSlot option.
    return QStringList{kStandard} + eingabeschaechte(r.drucker);
}

QString CupsDrucksystem::standarddrucker() const {
    const QString d = QPrinterInfo::defaultPrinterName();
    return d.isEmpty() ? kPdf : d;
}

Route CupsDrucksystem::route(const QString& drucker) const {
    Route r;
    r.angefragt = drucker;
    if (drucker == kPdf) {
        r.drucker = kPdf;
        return r;
    }
    // An empty name or "Default" resolves to the system default printer at the time of the call.
    if (drucker.isEmpty() || drucker == kStandard) {
        const QString d = QPrinterInfo::defaultPrinterName();
        if (d.isEmpty())
            return PdfDrucksystem::ersatzRoute(
                drucker, QStringLiteral("Kein Standarddrucker eingerichtet, Ausgabe als PDF"));
        r.drucker = d;
        return r;
    }
    // An unknown name is not thrown as an error: the job goes to PDF with the reason handed to
    // ersatzRoute.
    if (!QPrinterInfo::availablePrinterNames().contains(drucker))
        return PdfDrucksystem::ersatzRoute(
            drucker, QStringLiteral("Drucker \"%1\" nicht gefunden, Ausgabe als PDF").arg(drucker));
    r.drucker = drucker;
    return r;
}

Druckergebnis CupsDrucksystem::drucken(const Seiten& seiten, const Druckauftrag& auftrag,
                                       const Route& route) {
    if (route.pdf()) return m_pdf.drucken(seiten, auftrag, route);
    QPrinter p(QPrinter::HighResolution);
    p.setPrinterName(route.drucker);
    if (!p.isValid())
        throw basis::DruckFehler(QStringLiteral("Drucker \"%1\" ist nicht bereit").arg(route.drucker));
    p.setFullPage(true);
    p.setDocName(auftrag.dokumentname.isEmpty() ? seiten.dokument : auftrag.dokumentname);
    // The copy count is at least one, so zero or a negative value prints once.
    p.setCopyCount(std::max(1, auftrag.kopien));
    const bool eigene = eigeneSeitengroesse(auftrag.papier);
    if (!eigene) {
        bool gefunden = false;
        for (const QPageSize& g : QPrinterInfo::printerInfo(route.drucker).supportedPageSizes()) {
            // The paper is matched against both Qt's page size name and its key.
            if (g.name() == auftrag.papier || g.key() == auftrag.papier) {
                p.setPageSize(g);
                gefunden = true;
                break;
            }
        }
        if (!gefunden)
            throw basis::DruckFehler(
                QStringLiteral("Papier \"%1\" gibt es auf \"%2\" nicht").arg(auftrag.papier, route.drucker));
    }
    // InputSlot is passed as a CUPS job option only when a specific source was chosen and the
    // printer has an engine.
    if (!auftrag.zufuhr.isEmpty() && auftrag.zufuhr != kStandard && p.printEngine())
        p.printEngine()->setProperty(kCupsOptionen, QStringList{QStringLiteral("InputSlot"), auftrag.zufuhr});
    // A failed paint and a printer left in its error state both count as a failed job.
    if (!malen(seiten, p, 1, eigene) || p.printerState() == QPrinter::Error)
        throw basis::DruckFehler(QStringLiteral("Druck auf \"%1\" fehlgeschlagen").arg(route.drucker));
    Druckergebnis e;
    e.route = route;
    return e;
}

Druckergebnis CupsDrucksystem::rohDrucken(const QByteArray& daten, const Route& route, const QString& titel) {
    if (route.pdf()) return m_pdf.rohDrucken(daten, route, titel);
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QStringLiteral("-o"), QStringLiteral("raw"), QStringLiteral("-d"),
                                    route.drucker, QStringLiteral("-t"), titel});
    // If lp cannot be started within five seconds, this throws before any data is written.
    if (!lp.waitForStarted(5000))
        throw basis::DruckFehler(QStringLiteral("Drucker nicht erreichbar (lp fehlt)"));
    // Closing the write channel marks the end of the job for lp; it then has fifteen seconds to
    // exit normally with code 0, otherwise its stderr text goes into the error.
    lp.write(daten);
    lp.closeWriteChannel();
    if (!lp.waitForFinished(15000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw basis::DruckFehler(
            QStringLiteral("Druckauftrag \"%1\" an \"%2\" fehlgeschlagen: %3")
                .arg(titel, route.drucker, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed()));
    Druckergebnis e;
    e.route = route;
    return e;
}

} // namespace report

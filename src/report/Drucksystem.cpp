/*
 * Implements the built-in "PDF" printer. route() sends every printer name to "PDF", and any name
 * other than "PDF", "Default" or empty gets ersatz set with a German reason. drucken() and
 * rohDrucken() take that route as given and write each job to a new file in the print folder under
 * the data folder. Page jobs go through pdfSchreiben, and raw bytes go through QSaveFile.
 */
#include "report/Drucksystem.h"

#include "basis/Fehler.h"
#include "report/Maler.h"
#include "report/Seiten.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace report {

bool Route::pdf() const {
    return drucker == Drucksystem::kPdf;
}

PdfDrucksystem::PdfDrucksystem(const QString& datenordner) : m_datenordner(datenordner) {}

QString PdfDrucksystem::ordner() const {
    return QDir(m_datenordner).filePath(QStringLiteral("Sicherungen/Druck"));
}

QStringList PdfDrucksystem::druckerListe() const {
    return {kPdf};
}
QStringList PdfDrucksystem::papiere(const QString&) const {
    return {QStringLiteral("Custom"), QStringLiteral("A4")};
}
QStringList PdfDrucksystem::zufuehrungen(const QString&) const {
    return {kStandard};
}
QString PdfDrucksystem::standarddrucker() const {
    return kPdf;
}

Route PdfDrucksystem::ersatzRoute(const QString& angefragt, const QString& grund) {
    Route r;
    r.angefragt = angefragt;
    r.drucker = kPdf;
    r.ersatz = true;
    r.grund = grund;
    return r;
}

Route PdfDrucksystem::route(const QString& drucker) const {
    // An empty name and "Default" count as the built-in printer, so ersatz stays false. Any other
    // name, e.g. "Kasse1", gets an ersatz route whose reason names it.
    if (drucker == kPdf || drucker.isEmpty() || drucker == kStandard) {
        Route r;
        r.angefragt = drucker;
        r.drucker = kPdf;
        return r;
    }
    return ersatzRoute(drucker,
                       QStringLiteral("Drucker \"%1\" nicht vorhanden, Ausgabe als PDF").arg(drucker));
}

QString PdfDrucksystem::neueDatei(const QString& titel, const QString& endung) const {
    const QString o = ordner();
    // The folder is created on each call, so a deleted folder comes back. If it cannot be created,
    // no job is written.
    if (!QDir().mkpath(o))
        throw basis::DruckFehler(QStringLiteral("Druckordner kann nicht angelegt werden: ") + o);
    QString name = titel.trimmed();
    // Each run of characters other than word characters, "." and "-" becomes one underscore, so
    // the title " Beleg 12/3 " is trimmed and becomes "Beleg_12_3". Only an empty or
    // all-whitespace title is still empty after this.
    name.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
    if (name.isEmpty()) name = QStringLiteral("Druck");
    const QString stamm =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz_")) + name;
    QString datei = QDir(o).filePath(stamm + endung);
    // If the stamped name already exists, a counter starting at 2 is put before the extension:
    // "…_Beleg.pdf", then "…_Beleg_2.pdf", then "…_Beleg_3.pdf".
    for (int i = 2; QFile::exists(datei); ++i)
        datei = QDir(o).filePath(QStringLiteral("%1_%2%3").arg(stamm).arg(i).arg(endung));
    return datei;
}

Druckergebnis PdfDrucksystem::drucken(const Seiten& seiten, const Druckauftrag& auftrag, const Route& route) {
    Druckergebnis e;
    e.route = route;
    e.datei = neueDatei(auftrag.dokumentname.isEmpty() ? seiten.dokument : auftrag.dokumentname,
                        QStringLiteral(".pdf"));
    pdfSchreiben(seiten, e.datei, auftrag.kopien);
    return e;
}

Druckergebnis PdfDrucksystem::rohDrucken(const QByteArray& daten, const Route& route, const QString& titel) {
    Druckergebnis e;
    e.route = route;
    e.datei = neueDatei(titel, QStringLiteral(".bin"));
    QSaveFile f(e.datei);
    // The file appears under its name only once commit() succeeds. An open failure, a short write
    // or a failed commit throws with Qt's error text.
    if (!f.open(QIODevice::WriteOnly) || f.write(daten) != daten.size() || !f.commit())
        throw basis::DruckFehler(QStringLiteral("Druckauftrag \"%1\" konnte nicht geschrieben werden: %2")
                                     .arg(titel, f.errorString()));
    return e;
}

} // namespace report

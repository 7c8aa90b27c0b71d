#include "maintenance/Datentransfer.h"

#include "data/Transaktion.h"
#include "data/Verbindung.h"

#include "basis/Regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <memory>

namespace maintenance {

namespace {

// A null callback is allowed and simply reports nothing.
void melden(const Fortschrittsanzeige& f, const Fortschritt& stand) {
    if (f) f(stand);
}

// With a connection, the header also announces the reset. The text uses "\r" as its line break.
QString fehlermeldung(bool mitVerbindung, const QString& fehler, int zeile) {
    const QString kopf =
        mitVerbindung
            ? QStringLiteral(
                  "Ein Fehler ist aufgetreten .Daten werden zurückgesetzt.Dies kann einige Minuten dauern.")
            : QStringLiteral("Ein Fehler ist aufgetreten ");
    return kopf + QStringLiteral("\r\rFehler : ") + fehler + QStringLiteral("\r\rBei Zeile : ") +
           QString::number(zeile);
}

// A failed run: the result names the error and its line, and the transaction
// (if any) is rolled back with the progress display saying so.
void fehlschlag(const std::exception& e, int zeile, bool mitVerbindung, std::unique_ptr<data::Transaktion>& t,
                const Fortschrittsanzeige& fortschritt, Fortschritt& stand, Laufergebnis& r) {
    // A basis::Fehler supplies its own text. Any other std::exception gives what(), decoded as
    // local 8-bit.
    const auto* f = dynamic_cast<const basis::Fehler*>(&e);
    r.fehler = f ? f->text() : QString::fromLocal8Bit(e.what());
    r.zeile = zeile;
    r.meldung = fehlermeldung(mitVerbindung, r.fehler, zeile);
    // Without a transaction there is nothing to undo, so no rollback status is shown.
    if (!t) return;
    stand.status = QStringLiteral("Daten werden zurückgesetzt (Rollback)");
    melden(fortschritt, stand);
    // Destroys the uncommitted transaction between the two status reports, so the display shows
    // the state before and after.
    t.reset();
    stand.status = QStringLiteral("Daten wurden zurückgesetzt !");
    melden(fortschritt, stand);
}

// Splits the file into lines (CR LF or LF); a final line break ends the last line.
QStringList zeilenAus(const QString& text) {
    // Example: "a\r\nb\r\n" splits into "a\r", "b\r" and "", the empty last part is dropped, and
    // the CRs are chopped, giving "a" and "b". An empty file gives no lines.
    QStringList zeilen = text.split(QLatin1Char('\n'));
    if (!zeilen.isEmpty() && zeilen.last().isEmpty()) zeilen.removeLast();
    for (QString& z : zeilen)
        if (z.endsWith(QLatin1Char('\r'))) z.chop(1);
    return zeilen;
}

} // namespace

void TImport::DateiSetzen(const QString& datei) {
    // Only an existing regular file is accepted; a folder is refused.
    if (!QFileInfo(datei).isFile()) throw EDatencheck(QStringLiteral("Importdatei existiert nicht !"));
    m_datei = datei;
}

Laufergebnis TImport::ausfuehren() {
    Laufergebnis r;
    Fortschritt stand{QStringLiteral("Datenimport gestartet"), 0, 0};
    melden(fortschritt, stand);

    int dateizeile = 0;
    std::unique_ptr<data::Transaktion> t;
    try {
        QFile f(m_datei);
        if (!f.open(QIODevice::ReadOnly))
            throw basis::Fehler(QStringLiteral("Importdatei kann nicht gelesen werden: ") + m_datei);
        // The whole file is read at once. TextLesen decodes it in `zeichensatz` and stores the
        // code it actually used in m_gelesen.
        const QStringList zeilen = zeilenAus(TextLesen(f.readAll(), zeichensatz, &m_gelesen));
        f.close();
        // Values below 1 count as 1. For example, 10 lines with ersteDatenzeile 3 give gesamt 8; a
        // file shorter than that gives 0.
        const int erste = std::max(1, ersteDatenzeile);
        stand.gesamt = std::max(0, int(zeilen.size()) - erste + 1);
        melden(fortschritt, stand);

        // Opened only after the file has been read, so a read error never starts a transaction.
        if (verbindung) t = std::make_unique<data::Transaktion>(*verbindung, QStringLiteral("Datenimport"));
        int n = 0;
        for (const QString& text : zeilen) {
            ++dateizeile;
            // dateizeile counts every file line from 1, while n counts only the data lines. An
            // exception from the callback leaves dateizeile at the line that failed.
            if (dateizeile < erste) continue;
            ++n;
            if (zeile) zeile(text, n);
            stand.aktuell = n;
            melden(fortschritt, stand);
        }
        ++dateizeile; // an error from here on belongs to the end of the file
        if (abschluss) abschluss();
        // The commit comes after abschluss, so its work shares the transaction with the lines.
        if (t) t->commit();
    } catch (const std::exception& e) {
        fehlschlag(e, dateizeile, verbindung != nullptr, t, fortschritt, stand, r);
        return r;
    }
    // Releases the committed transaction before success is reported.
    t.reset();
    r.erfolgreich = true;
    if (abschlussmeldung) r.meldung = QStringLiteral("Datenimport fertig !");
    stand.status = QStringLiteral("Datenimport fertig");
    melden(fortschritt, stand);
    // The file is removed only after a successful run; whether the removal works is not checked.
    if (dateiLoeschen) QFile::remove(m_datei);
    return r;
}

void TExportSqlAnAscii::DateiSetzen(const QString& datei) {
    // Only the folder must exist; a blank name is refused.
    if (datei.trimmed().isEmpty() || !QFileInfo(datei).absoluteDir().exists())
        throw EDatencheck(QStringLiteral("Exportpfad existiert nicht !"));
    m_datei = datei;
}

Laufergebnis TExportSqlAnAscii::ausfuehren() {
    Laufergebnis r;
    Fortschritt stand{QStringLiteral("Datenexport wird gestartet"), 0, 0};
    melden(fortschritt, stand);

    QFile datei(m_datei);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        r.fehler = datei.errorString();
        r.meldung = fehlermeldung(false, r.fehler, 0);
        return r;
    }
    int n = 0;
    std::unique_ptr<data::Transaktion> t;
    try {
        // Thrown inside the try, so the missing connection comes back in the result. The file is
        // already emptied at this point.
        if (!verbindung) throw basis::Fehler(QStringLiteral("Keine Verbindung zur Datenbank."));
        if (inTransaktion)
            t = std::make_unique<data::Transaktion>(*verbindung, QStringLiteral("Datenexport"));
        // vorher runs inside the transaction, before the count.
        if (vorher) vorher();
        QString abfrage = sql.trimmed();
        // Trailing semicolons are removed because the query becomes a subquery: "select * from
        // x;;" becomes "select * from x".
        while (abfrage.endsWith(QLatin1Char(';')))
            abfrage.chop(1);
        stand.gesamt =
            verbindung->wert(QStringLiteral("select count(*) from (%1) zeilen").arg(abfrage), werte).toInt();
        melden(fortschritt, stand);
        const QByteArray zeilenende("\r\n");
        if (!kopfzeile.isEmpty()) datei.write(TextSchreiben(kopfzeile, zeichensatz) + zeilenende);
        {
            data::Cursor c = verbindung->cursor(abfrage, werte);
            while (c.naechste()) {
                ++n;
                // Without a row writer, each row becomes an empty line.
                const QString text = zeilenschreiber ? zeilenschreiber(c.zeile(), n) : QString();
                // A row writer may leave a row out with a null text.
                if (zeilenschreiber && text.isNull()) continue;
                // write returns -1 on failure, which is turned into a basis::Fehler.
                if (datei.write(TextSchreiben(text, zeichensatz) + zeilenende) < 0)
                    throw basis::Fehler(datei.errorString());
                stand.aktuell = n;
                melden(fortschritt, stand);
            }
        }
        if (nachher) nachher();
        if (t) t->commit();
    } catch (const std::exception& e) {
        // For an export, the error's line is the number of rows read so far, and the reset is
        // announced only when a transaction exists.
        fehlschlag(e, n, t != nullptr, t, fortschritt, stand, r);
        datei.close(); // lines already written stay
        return r;
    }
    t.reset();
    datei.close();
    r.erfolgreich = true;
    if (abschlussmeldung) r.meldung = QStringLiteral("Datenexport fertig !");
    stand.status = QStringLiteral("Datenexport fertig");
    melden(fortschritt, stand);
    return r;
}

QString SqlExportZeile(const data::Zeile& zeile) {
    // Date-times are stored as ISO text.
    static const QRegularExpression isoZeit(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}:\\d{2}:\\d{2})(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    const QLocale l = basis::Regional::locale();
    QStringList felder;
    for (const QVariant& w : zeile.werte()) {
        QString t;
        // A null value of any type ends up as an empty field.
        switch (w.isNull() ? QMetaType::UnknownType : w.typeId()) {
        case QMetaType::UnknownType:
            break;
        case QMetaType::Bool:
            t = w.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Uses the locale from basis::Regional; with a German locale, 1234.5 becomes
            // "1.234,5".
            t = l.toString(w.toDouble(), 'f', QLocale::FloatingPointShortest);
            break;
        case QMetaType::QDateTime:
            t = w.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            break;
        case QMetaType::QDate:
            t = w.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            break;
        default: {
            // Text in ISO form (yyyy-MM-dd, optionally with a T or a space and hh:mm:ss) becomes
            // dd.MM.yyyy, plus " hh:mm:ss" when a time is present. Fractions of a second and a
            // zone are dropped.
            t = w.toString();
            const QRegularExpressionMatch m = isoZeit.match(t);
            if (m.hasMatch()) {
                t = m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1);
                if (!m.captured(4).isEmpty()) t += QLatin1Char(' ') + m.captured(4);
            }
        }
        }
        // A field is quoted and its quotes doubled: a"b;c becomes "a""b;c". A lone CR does not
        // trigger quoting.
        if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')))
            t = QLatin1Char('"') + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
        felder << t;
    }
    return felder.join(QLatin1Char(';'));
}

} // namespace maintenance

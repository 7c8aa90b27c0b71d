/*
 * Builds one journal record per job run and appends it to the journal file. One eintragFuer
 * overload formats a checked Auftrag from its typed values. The other copies the Rohwerte as
 * found, so a refused job shows what the key actually held. anhaengen joins a timestamp, the six
 * job fields, the numeric code and the text with ';' and writes them in a single call. Failures
 * come back as text rather than as exceptions.
 */
#include "Journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zvt {

namespace {

// Only the two known codes are named; anything else, including the empty text of a missing value,
// passes through unchanged.
QString funktionsname(const QString& wert) {
    if (wert.trimmed() == QLatin1String("0")) return QStringLiteral("Zahlung");
    if (wert.trimmed() == QLatin1String("2")) return QStringLiteral("Kassenschnitt");
    return wert;
}

// The separator and line breaks cannot appear inside a field.
QString feld(QString text, bool letztes = false) {
    // Every field loses CR and LF. The last field may keep ';', because splitting at the first
    // eight separators still yields the nine fields.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!letztes) text.replace(QLatin1Char(';'), QLatin1Char(','));
    return text;
}

} // namespace

Journaleintrag eintragFuer(const Auftrag& a, const Ergebnis& ergebnis) {
    Journaleintrag e;
    const bool zahlung = a.funktion == Funktion::Zahlung;
    e.funktion = zahlung ? QStringLiteral("Zahlung") : QStringLiteral("Kassenschnitt");
    e.verbindung = a.verbindung.beschreibung();
    e.kasseNr = QString::number(a.kasseNr);
    // For a Kassenschnitt, the amount and the switches stay empty.
    if (zahlung) {
        e.betrag = QString::number(a.betrag);
        e.kassedruck = QString::number(int(a.kassedruck));
        e.dialog = QString::number(int(a.dialog));
    }
    e.ergebnis = ergebnis;
    return e;
}

Journaleintrag eintragFuer(const Rohwerte& roh, const Ergebnis& ergebnis) {
    Journaleintrag e;
    e.funktion = funktionsname(roh.funktion.value_or(QString()));
    e.betrag = roh.betrag.value_or(QString());
    e.verbindung = roh.com.value_or(QString());
    // This mirrors verbindungPruefen's trimmed, case-insensitive test but keeps the raw spelling.
    // A missing IP or Port leaves an empty part, for example a line ending in ':'.
    if (e.verbindung.trimmed().compare(QLatin1String("LAN"), Qt::CaseInsensitive) == 0)
        e.verbindung +=
            QLatin1Char(' ') + roh.ip.value_or(QString()) + QLatin1Char(':') + roh.port.value_or(QString());
    e.kasseNr = roh.kasseNr.value_or(QString());
    e.kassedruck = roh.kassedruck.value_or(QString());
    e.dialog = roh.dialog.value_or(QString());
    e.ergebnis = ergebnis;
    return e;
}

QString anhaengen(const QString& pfad, const Journaleintrag& e) {
    // With the offset, so lines stay comparable across a change of daylight saving time.
    const QDateTime jetzt = QDateTime::currentDateTime();
    // The time carries an explicit UTC offset and milliseconds in ISO form.
    const QStringList felder{jetzt.toOffsetFromUtc(jetzt.offsetFromUtc()).toString(Qt::ISODateWithMs),
                             feld(e.funktion),
                             feld(e.betrag),
                             feld(e.verbindung),
                             feld(e.kasseNr),
                             feld(e.kassedruck),
                             feld(e.dialog),
                             QString::number(e.ergebnis.code),
                             feld(e.ergebnis.text, true)};
    // The whole line is encoded into one buffer so it can go out in one write.
    const QByteArray zeile = (felder.join(QLatin1Char(';')) + QLatin1Char('\n')).toUtf8();

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(pfad).absolutePath()))
        return QStringLiteral("Ordner für %1 kann nicht angelegt werden").arg(pfad);
    // O_APPEND puts each write at the current end; O_CREAT makes the file with mode 0644, reduced
    // by the umask.
    const int fd =
        ::open(QFile::encodeName(pfad).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return QStringLiteral("%1: %2").arg(pfad, QString::fromLocal8Bit(std::strerror(errno)));
    const ssize_t geschrieben = ::write(fd, zeile.constData(), size_t(zeile.size()));
    // errno is saved before close, which may overwrite it.
    const int fehler = errno;
    ::close(fd);
    // A short write is reported separately from a failed one; success is the empty string.
    if (geschrieben != zeile.size())
        return QStringLiteral("%1: %2").arg(pfad, geschrieben < 0
                                                      ? QString::fromLocal8Bit(std::strerror(fehler))
                                                      : QStringLiteral("Zeile nur teilweise geschrieben"));
    return QString();
}

} // namespace zvt

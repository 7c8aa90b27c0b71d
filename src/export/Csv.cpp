#include "export/Csv.h"

#include <QFile>

namespace exporte::csv {

QString feld(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString zeile(const QStringList& felder) {
    QString z;
    for (qsizetype i = 0; i < felder.size(); ++i) {
        if (i) z += QLatin1Char(';');
        z += feld(felder[i]);
    }
    return z;
}

QString zahl(qint64 wert, int skala, int stellen) {
    // Scale the value to `stellen` decimals; only widening happens here.
    qint64 v = wert < 0 ? -wert : wert;
    for (int i = skala; i < stellen; ++i)
        v *= 10;
    qint64 teiler = 1;
    for (int i = 0; i < stellen; ++i)
        teiler *= 10;
    QString t = QString::number(v / teiler);
    if (stellen > 0) t += QLatin1Char('.') + QString::number(v % teiler).rightJustified(stellen, QLatin1Char('0'));
    return wert < 0 ? QLatin1Char('-') + t : t;
}

QList<QStringList> lesen(const QString& datei) {
    QFile f(datei);
    QList<QStringList> zeilen;
    if (!f.open(QIODevice::ReadOnly)) return zeilen;
    const QString text = QString::fromUtf8(f.readAll());
    QStringList felder;
    QString aktuell;
    bool inAnfuehrung = false, hatFeld = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inAnfuehrung) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    aktuell += c;
                    ++i;
                } else {
                    inAnfuehrung = false;
                }
            } else {
                aktuell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inAnfuehrung = true;
            hatFeld = true;
        } else if (c == QLatin1Char(';')) {
            felder << aktuell;
            aktuell.clear();
            hatFeld = true;
        } else if (c == QLatin1Char('\r')) {
            continue;
        } else if (c == QLatin1Char('\n')) {
            felder << aktuell;
            zeilen << felder;
            felder.clear();
            aktuell.clear();
            hatFeld = false;
        } else {
            aktuell += c;
            hatFeld = true;
        }
    }
    if (hatFeld || !aktuell.isEmpty()) zeilen << (felder << aktuell);
    return zeilen;
}

bool cent(const QString& text, qint64& wert) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const bool negativ = t.startsWith(QLatin1Char('-'));
    if (negativ) t.remove(0, 1);
    const qsizetype punkt = t.indexOf(QLatin1Char('.'));
    QString ganz = punkt < 0 ? t : t.left(punkt);
    QString bruch = punkt < 0 ? QString() : t.mid(punkt + 1);
    // More than two decimals must be zeros: an amount is whole cents.
    while (bruch.size() > 2) {
        if (!bruch.endsWith(QLatin1Char('0'))) return false;
        bruch.chop(1);
    }
    bruch = bruch.leftJustified(2, QLatin1Char('0'));
    bool ok1 = false, ok2 = false;
    const qint64 g = ganz.toLongLong(&ok1), b = bruch.toLongLong(&ok2);
    if (!ok1 || !ok2) return false;
    wert = (g * 100 + b) * (negativ ? -1 : 1);
    return true;
}

} // namespace exporte::csv

/*
 * Reads the control file that scripts the simulated terminal's answers, and uses up its counted
 * lines. vorgabeNehmen locks the file through a sibling ".lock" file, reads every line and checks
 * all settings. Then, for each of answer, duration and time limit, it takes the first applicable
 * line. Lines ending in "xN" are counted down or removed, and the file is rewritten whole through
 * QSaveFile; lines without a count apply to every job. Any fault throws Steuerfehler with a
 * 1-based line number, and a missing file yields the default Vorgabe.
 */
#include "Steuerdatei.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace zvt {

namespace {

enum class Art { Antwort, Dauer, Zeitlimit };

struct Zeile {
    // The 0-based index serves both the error text (+1) and the rewrite or removal of the line.
    int index = 0; // in the file's lines
    QString schluessel;
    QStringList woerter; // the value, without the count
    // nullopt means the line never runs out.
    std::optional<int> anzahl;
    QString kommentar; // from '#' on, kept when the line is rewritten
};

struct Gelesen {
    // All raw lines are kept, so a rewrite preserves blank lines, comments and order.
    QStringList zeilen;
    std::vector<Zeile> einstellungen;
};

[[noreturn]] void fehler(const Zeile& z, const QString& was) {
    throw Steuerfehler{QStringLiteral("ZVT_TERMINAL.TXT Zeile %1: %2").arg(z.index + 1).arg(was)};
}

Art artVon(const Zeile& z) {
    if (z.schluessel == QLatin1String("antwort") || z.schluessel == QLatin1String("zahlung") ||
        z.schluessel == QLatin1String("kassenschnitt"))
        return Art::Antwort;
    if (z.schluessel == QLatin1String("dauer")) return Art::Dauer;
    if (z.schluessel == QLatin1String("zeitlimit")) return Art::Zeitlimit;
    // fehler never returns, so the function needs no return after it.
    fehler(z,
           QStringLiteral("unbekannte Einstellung \"%1\" (antwort, zahlung, kassenschnitt, dauer, zeitlimit)")
               .arg(z.schluessel));
}

Antwort antwortLesen(const Zeile& z) {
    Antwort a;
    // zeileLesen guarantees at least one word. The kind is case-insensitive, but the following
    // text keeps its case.
    const QString art = z.woerter.front().toLower();
    qsizetype textAb = 1;
    if (art == QLatin1String("genehmigt")) {
        a.art = Antwort::Art::Genehmigt;
    } else if (art == QLatin1String("abgelehnt")) {
        a.art = Antwort::Art::Abgelehnt;
    } else if (art == QLatin1String("abbruch")) {
        a.art = Antwort::Art::Abbruch;
    } else if (art == QLatin1String("unerreichbar")) {
        a.art = Antwort::Art::Unerreichbar;
    } else if (art == QLatin1String("code")) {
        bool ok = false;
        a.art = Antwort::Art::Code;
        // "code" needs a second word: "antwort = code 17 Karte gesperrt" gives code 17 with text
        // "Karte gesperrt". Without a number, ok stays false and the line is refused.
        a.code = z.woerter.size() > 1 ? z.woerter.at(1).toInt(&ok) : 0;
        if (!ok || a.code < 0 || a.code > 255)
            fehler(z, QStringLiteral("\"code\" braucht eine Zahl von 0 bis 255"));
        textAb = 2;
    } else {
        fehler(z,
               QStringLiteral("unbekannte Antwort \"%1\" (genehmigt, abgelehnt, abbruch, unerreichbar, code)")
                   .arg(z.woerter.front()));
    }
    // The words are rejoined with single spaces, so runs of blanks collapse.
    a.text = z.woerter.mid(textAb).join(QLatin1Char(' '));
    return a;
}

qint64 sekundenLesen(const Zeile& z) {
    bool ok = false;
    // The C locale expects a decimal point: "0.5" gives 500 ms, while "0,5" is refused. Exactly
    // one word is allowed, and the result is rounded to whole milliseconds.
    const double sekunden = QLocale::c().toDouble(z.woerter.front(), &ok);
    if (!ok || z.woerter.size() != 1 || sekunden < 0 || sekunden > 3600)
        fehler(z,
               QStringLiteral("\"%1\" braucht Sekunden von 0 bis 3600, z. B. 2 oder 0.5").arg(z.schluessel));
    return qRound64(sekunden * 1000);
}

std::optional<Zeile> zeileLesen(const QString& roh, int index) {
    Zeile z;
    z.index = index;
    QString inhalt = roh;
    // A '#' anywhere starts the comment, so it cannot appear inside a value or answer text.
    if (const qsizetype raute = roh.indexOf(QLatin1Char('#')); raute >= 0) {
        z.kommentar = roh.mid(raute).trimmed();
        inhalt = roh.left(raute);
    }
    inhalt = inhalt.trimmed();
    // Blank and comment-only lines give no setting but stay in zeilen.
    if (inhalt.isEmpty()) return std::nullopt;
    const qsizetype gleich = inhalt.indexOf(QLatin1Char('='));
    // z.index is already set, so this error names the right line.
    if (gleich < 0)
        fehler(z, QStringLiteral("\"%1\" ist keine Einstellung der Form name = wert").arg(inhalt));
    // The key is lower-cased, so "Dauer" and "dauer" are the same setting.
    z.schluessel = inhalt.left(gleich).trimmed().toLower();
    z.woerter = inhalt.mid(gleich + 1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    static const QRegularExpression zaehler(QStringLiteral("^x([0-9]+)$"));
    if (!z.woerter.isEmpty()) {
        // Only the last word can be a count. "x3" gives 3 and "x0" is refused. A value of only
        // "x2" leaves no words and fails as "ohne Wert".
        if (const auto t = zaehler.match(z.woerter.last()); t.hasMatch()) {
            z.anzahl = t.captured(1).toInt();
            if (*z.anzahl < 1)
                fehler(z, QStringLiteral("ein Zähler \"x%1\" muss mindestens 1 sein").arg(*z.anzahl));
            z.woerter.removeLast();
        }
    }
    if (z.woerter.isEmpty()) fehler(z, QStringLiteral("\"%1\" ohne Wert").arg(z.schluessel));
    return z;
}

Gelesen lesen(const QString& pfad) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        throw Steuerfehler{QStringLiteral("ZVT_TERMINAL.TXT nicht lesbar: ") + datei.errorString()};
    Gelesen g;
    // Splitting at '\n' keeps a final empty element after a trailing newline, so a rewrite writes
    // that newline back. A '\r' left at a line end is removed by trimmed() in zeileLesen.
    g.zeilen = QString::fromUtf8(datei.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < g.zeilen.size(); ++i) {
        if (auto z = zeileLesen(g.zeilen.at(i), i)) g.einstellungen.push_back(*z);
    }
    return g;
}

// Every line is checked, also those this job does not use: a typo should show at once.
void allePruefen(const Gelesen& g) {
    // The parse results are discarded; only the exceptions matter here.
    for (const Zeile& z : g.einstellungen) {
        switch (artVon(z)) {
        case Art::Antwort:
            antwortLesen(z);
            break;
        case Art::Dauer:
        case Art::Zeitlimit:
            sekundenLesen(z);
            break;
        }
    }
}

bool gilt(const Zeile& z, Art art, Funktion funktion) {
    if (artVon(z) != art) return false;
    // dauer, zeitlimit and "antwort" apply to both functions, while "zahlung" and "kassenschnitt"
    // apply only to their own. Since the first match wins, an earlier "antwort" line beats a later
    // "zahlung" line.
    if (art != Art::Antwort || z.schluessel == QLatin1String("antwort")) return true;
    return z.schluessel ==
           (funktion == Funktion::Zahlung ? QLatin1String("zahlung") : QLatin1String("kassenschnitt"));
}

// Counts one use off a counted line; the last use removes it.
bool verbrauchen(Gelesen& g, const Zeile& z, std::vector<int>& entfernt) {
    // A line without a count reports no change, so the file is not rewritten for it.
    if (!z.anzahl) return false;
    if (*z.anzahl == 1) {
        entfernt.push_back(z.index);
        return true;
    }
    QString& zeile = g.zeilen[z.index];
    // The rewritten line is normalised: "Dauer =  2   x3 # langsam" becomes "dauer = 2 x2 #
    // langsam".
    zeile =
        QStringLiteral("%1 = %2 x%3").arg(z.schluessel, z.woerter.join(QLatin1Char(' '))).arg(*z.anzahl - 1);
    if (!z.kommentar.isEmpty()) zeile += QLatin1Char(' ') + z.kommentar;
    return true;
}

void schreiben(const QString& pfad, const Gelesen& g, const std::vector<int>& entfernt) {
    QStringList zeilen;
    for (int i = 0; i < g.zeilen.size(); ++i) {
        // Lines listed in entfernt are skipped; all others are written as they are.
        if (std::find(entfernt.begin(), entfernt.end(), i) == entfernt.end()) zeilen << g.zeilen.at(i);
    }
    // QSaveFile writes to a temporary file and replaces the original only on commit, so a failure
    // leaves the old file in place.
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(zeilen.join(QLatin1Char('\n')).toUtf8()) < 0 ||
        !datei.commit())
        throw Steuerfehler{QStringLiteral("ZVT_TERMINAL.TXT nicht beschreibbar: ") + datei.errorString()};
}

} // namespace

Vorgabe vorgabeNehmen(const QString& pfad, Funktion funktion) {
    Vorgabe v;
    if (!QFileInfo::exists(pfad)) return v;
    QLockFile sperre(pfad + QStringLiteral(".lock"));
    // This waits up to 10 s. The lock covers reading through rewriting, so two runs cannot both
    // take the same counted line.
    if (!sperre.tryLock(10000))
        throw Steuerfehler{QStringLiteral("ZVT_TERMINAL.TXT ist gesperrt (%1.lock)").arg(pfad)};

    Gelesen g = lesen(pfad);
    // All lines are checked before any is used, so a faulty file is never rewritten.
    allePruefen(g);
    std::vector<int> entfernt;
    bool geaendert = false;
    // Each kind uses at most one line per call. With "zahlung = abgelehnt x1" and "dauer = 2", a
    // payment is refused after 2 s, and the answer line is removed.
    for (const Art art : {Art::Antwort, Art::Dauer, Art::Zeitlimit}) {
        const auto z = std::find_if(g.einstellungen.begin(), g.einstellungen.end(),
                                    [&](const Zeile& z) { return gilt(z, art, funktion); });
        if (z == g.einstellungen.end()) continue;
        switch (art) {
        case Art::Antwort:
            v.antwort = antwortLesen(*z);
            break;
        case Art::Dauer:
            v.dauerMs = sekundenLesen(*z);
            break;
        case Art::Zeitlimit:
            v.zeitlimitMs = sekundenLesen(*z);
            break;
        }
        // verbrauchen comes first in the expression, so it runs for every matched line even after
        // an earlier change.
        geaendert = verbrauchen(g, *z, entfernt) || geaendert;
    }
    if (geaendert) schreiben(pfad, g, entfernt);
    return v;
}

} // namespace zvt

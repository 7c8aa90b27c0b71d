#include "Befehlszeile.h"

namespace {

bool beginntMit(const QString& a, const char* option) {
    return a.startsWith(QLatin1String(option), Qt::CaseInsensitive);
}

bool istOption(const QString& a) {
    return a.compare(QLatin1String("-v3"), Qt::CaseInsensitive) == 0 || beginntMit(a, "-src:") ||
           beginntMit(a, "-dest:") || beginntMit(a, "-w");
}

// The value after an option: glued to it or in the next argument, with or
// without quotes, a quoted value possibly spread over several arguments.
bool wertLesen(const QStringList& args, int& i, int praefix, QString* wert, bool leerErlaubt) {
    QString w = args.at(i).mid(praefix);
    if (w.isEmpty() && i + 1 < args.size() && !istOption(args.at(i + 1))) w = args.at(++i);
    if (w.startsWith(QLatin1Char('"'))) {
        while (w.size() < 2 || !w.endsWith(QLatin1Char('"'))) {
            if (i + 1 >= args.size()) return false; // quote never closed
            w += QLatin1Char(' ') + args.at(++i);
        }
        w = w.mid(1, w.size() - 2);
    }
    if (w.contains(QLatin1Char('"'))) return false;
    *wert = w;
    return leerErlaubt || !w.isEmpty();
}

} // namespace

std::optional<Auftrag> befehlszeileLesen(const QStringList& argumente, QString* fehler) {
    Auftrag a;
    bool src = false, dest = false, pw = false;
    const auto falsch = [&](const QString& grund) {
        if (fehler) *fehler = grund;
        return std::nullopt;
    };
    for (int i = 0; i < argumente.size(); ++i) {
        const QString& arg = argumente.at(i);
        if (arg.isEmpty()) continue;
        if (arg.compare(QLatin1String("-v3"), Qt::CaseInsensitive) == 0) {
            if (a.v3) return falsch(QStringLiteral("-v3 doppelt"));
            a.v3 = true;
        } else if (beginntMit(arg, "-src:")) {
            if (src || !wertLesen(argumente, i, 5, &a.quelle, false))
                return falsch(QStringLiteral("-src: ungültig"));
            src = true;
        } else if (beginntMit(arg, "-dest:")) {
            if (dest || !wertLesen(argumente, i, 6, &a.ziel, false))
                return falsch(QStringLiteral("-dest: ungültig"));
            dest = true;
        } else if (beginntMit(arg, "-w")) {
            if (pw || !wertLesen(argumente, i, 2, &a.passwort, true))
                return falsch(QStringLiteral("-w ungültig"));
            pw = true;
        } else {
            return falsch(QStringLiteral("unbekanntes Argument: ") + arg);
        }
    }
    if (!src) return falsch(QStringLiteral("-src: fehlt"));
    if (!dest) return falsch(QStringLiteral("-dest: fehlt"));
    return a;
}

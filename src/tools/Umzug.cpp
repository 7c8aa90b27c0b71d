#include "tools/Umzug.h"

#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Satz.h"
#include "data/Schema.h"
#include "data/Transaktion.h"
#include "data/Verbindung.h"
#include "shell/Startregeln.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace umzug {

namespace {

// Amount columns and turnover counters: their sums must survive the move to the cent.
bool summiert(data::Spaltentyp t) {
    return t == data::Spaltentyp::Float || t == data::Spaltentyp::Long;
}

QString summenAusdruck(const QStringList& spalten) {
    if (spalten.isEmpty()) return QStringLiteral("0");
    QStringList teile;
    for (const QString& s : spalten)
        teile << QStringLiteral("coalesce(sum(%1), 0)").arg(s);
    return teile.join(QStringLiteral(" + "));
}

qint64 cent(const QVariant& v) {
    return std::llround(v.toDouble() * 100.0);
}

} // namespace

bool Ergebnis::ok() const {
    for (const Tabellenvergleich& t : tabellen)
        if (!t.gleich()) return false;
    return !tabellen.isEmpty();
}

Ergebnis kopieren(const QString& datei, const QString& adresse,
                  const std::function<void(const QString&)>& fortschritt) {
    if (!QFileInfo(datei).isFile()) throw basis::Fehler(QStringLiteral("Datenbankdatei nicht gefunden: ") + datei);
    if (!shell::Startregeln::IstServeradresse(adresse))
        throw basis::Fehler(QStringLiteral("Ziel muss eine postgresql://-Adresse sein: ") + adresse);
    data::Verbindung quelle(QStringLiteral("umzug_quelle")), ziel(QStringLiteral("umzug_ziel"));
    quelle.oeffnenSqlite(datei, false);
    ziel.oeffnenPostgres(QUrl(adresse));
    if (!data::Schema::istLeer(ziel))
        throw basis::Fehler(
            QStringLiteral("Die Zieldatenbank ist nicht leer; der Umzug braucht eine leere Datenbank."));

    Ergebnis erg;
    const data::SqlDialect& sqlite = quelle.dialekt();
    data::Transaktion t(ziel, QStringLiteral("Umzug"));
    data::Schema::hauptdatenbankAnlegen(ziel);
    for (const data::Tabelle& tabelle : data::Schema::haupttabellen()) {
        // The reference rows of a new database come with the file's own.
        ziel.ausfuehren(QStringLiteral("delete from %1").arg(tabelle.name));
        const QStringList vorhanden = quelle.spalten(tabelle.name);
        if (vorhanden.isEmpty()) {
            erg.hinweise << QStringLiteral("%1: nicht in der Datei, bleibt leer").arg(tabelle.name);
            continue;
        }
        QStringList spalten, summen;
        QList<bool> zeit;
        for (const data::Spalte& s : tabelle.spalten) {
            if (!vorhanden.contains(s.name, Qt::CaseInsensitive)) continue;
            spalten << s.name;
            zeit << (s.typ == data::Spaltentyp::DatumZeit);
            if (summiert(s.typ)) summen << s.name;
        }
        for (const QString& s : vorhanden)
            if (!std::any_of(tabelle.spalten.begin(), tabelle.spalten.end(),
                             [&s](const data::Spalte& x) { return x.name.compare(s, Qt::CaseInsensitive) == 0; }))
                erg.hinweise << QStringLiteral("%1.%2: Spalte nicht übernommen").arg(tabelle.name, s);

        const data::Tabellenschema schema(tabelle.name, spalten);
        data::Cursor c =
            quelle.cursor(QStringLiteral("select %1 from %2").arg(spalten.join(QStringLiteral(", ")), tabelle.name));
        qint64 n = 0;
        while (c.naechste()) {
            data::Satz satz(schema);
            for (int i = 0; i < spalten.size(); ++i) {
                // Text time stamps of the file become the server's time stamps; empty ones no time.
                if (zeit.at(i)) {
                    const QDateTime z = sqlite.zeitLesen(c[i]);
                    satz.setzen(i, z.isValid() ? QVariant(z) : QVariant());
                } else {
                    satz.setzen(i, c[i]);
                }
            }
            try {
                ziel.einfuegen(satz);
            } catch (const basis::Fehler& f) {
                throw basis::Fehler(QStringLiteral("%1, Zeile %2: %3").arg(tabelle.name).arg(n + 1).arg(f.text()));
            }
            if (++n % 10000 == 0 && fortschritt) fortschritt(QStringLiteral("%1: %2 Zeilen").arg(tabelle.name).arg(n));
        }

        const QString pruefung =
            QStringLiteral("select count(*), %1 from %2").arg(summenAusdruck(summen), tabelle.name);
        const data::Zeile a = *quelle.ersteZeile(pruefung), b = *ziel.ersteZeile(pruefung);
        erg.tabellen << Tabellenvergleich{tabelle.name, a[0].toLongLong(), b[0].toLongLong(), cent(a[1]), cent(b[1])};
        if (fortschritt) fortschritt(QStringLiteral("%1: %2 Zeilen").arg(tabelle.name).arg(n));
    }
    if (!erg.ok()) return erg; // rolled back: the server keeps nothing of a move that does not add up
    t.commit();
    // The planner's statistics for the loaded rows, before the first register asks.
    ziel.ausfuehren(QStringLiteral("ANALYZE"));
    return erg;
}

int befehl(const QStringList& argumente) {
    const qsizetype nach = argumente.indexOf(QStringLiteral("--nach"));
    const qsizetype von = argumente.indexOf(QStringLiteral("--von"));
    if (nach < 0 || nach + 1 >= argumente.size()) {
        std::fprintf(stderr, "umzug --nach postgresql://BENUTZER:PASSWORT@SERVER:PORT/DATENBANK [--von DATEI]\n");
        return 2;
    }
    QString datei = von >= 0 ? argumente.value(von + 1) : QString();
    if (datei.isEmpty()) {
        const QString ordner = basis::Datenordner::pfad();
        const basis::Einstellungen e(
            QDir(basis::Datenordner::konfigurationsordner()).filePath(QStringLiteral("orvenpos.ini")));
        datei = shell::Startregeln::HauptdatenbankDatei(e, ordner);
        // The register may already run on the server: the file is the data folder's then.
        if (shell::Startregeln::IstServeradresse(datei)) datei = QDir(ordner).filePath(QStringLiteral("ZumoVarelo.db"));
    }
    try {
        const Ergebnis erg = kopieren(datei, argumente.value(nach + 1),
                                      [](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); });
        std::printf("%-28s %12s %12s %16s %16s\n", "Tabelle", "Zeilen alt", "Zeilen neu", "Summe alt", "Summe neu");
        for (const Tabellenvergleich& t : erg.tabellen)
            std::printf("%-28s %12lld %12lld %16.2f %16.2f%s\n", qPrintable(t.tabelle), t.zeilenQuelle, t.zeilenZiel,
                        t.summeQuelle / 100.0, t.summeZiel / 100.0, t.gleich() ? "" : "  ABWEICHUNG");
        for (const QString& h : erg.hinweise)
            std::printf("Hinweis: %s\n", qPrintable(h));
        if (!erg.ok()) {
            std::printf("Umzug nicht übernommen: Zeilen oder Summen weichen ab.\n");
            return 1;
        }
        std::printf("Umzug abgeschlossen und geprüft: %s\n",
                    qPrintable(QUrl(argumente.value(nach + 1)).toString(QUrl::RemovePassword)));
        return 0;
    } catch (const basis::Fehler& f) {
        std::fprintf(stderr, "Umzug nicht übernommen: %s\n", qPrintable(f.text()));
        return 1;
    }
}

} // namespace umzug

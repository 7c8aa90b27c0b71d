/*
 * Checks and restores a database from a backup archive that holds a single entry. entpacktPruefen
 * is the shared gate: it extracts the one .db into a temporary folder and rejects it for an
 * unreadable archive, a failed integrity check, missing required tables or a newer schema version.
 * archivPruefen runs only that gate. wiederherstellen also refuses a backup older than signed
 * fiscal data, keeps the current file under a second name and renames the checked copy over the
 * database. Every failure becomes an Ergebnis with a user message, never an escaping exception.
 */
#include "maintenance/Wiederherstellung.h"
#include "basis/Fehler.h"
#include "maintenance/Kabinett.h"
#include "maintenance/SqliteDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

using basis::Fehler;

namespace maintenance {

namespace {

QString abgelehnt(const QString& archiv, const QString& grund) {
    // Only the archive's file name, not its folder, appears in the message.
    return QStringLiteral("Die Sicherung %1 kann nicht wiederhergestellt werden: %2")
        .arg(QFileInfo(archiv).fileName(), grund);
}

// Extracts the archive's database into `ordner` and checks it; returns its path. Throws the reason.
QString entpacktPruefen(const QString& archiv, int hoechsteVersion, const QString& ordner) {
    if (!QFileInfo(archiv).isFile()) throw Fehler(QStringLiteral("Die Datei ist nicht vorhanden."));
    QList<KabinettEintrag> inhalt;
    try {
        // Read errors from the archive are replaced by user-facing texts, here and at extraction.
        inhalt = kabinettInhalt(archiv);
    } catch (const Fehler&) {
        throw Fehler(QStringLiteral("Die Datei ist kein lesbares Sicherungsarchiv."));
    }
    if (inhalt.size() != 1 || !inhalt.first().name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        throw Fehler(QStringLiteral("Das Archiv muss genau eine Datenbank (.db) enthalten."));
    const QString name = inhalt.first().name;
    // An entry name containing a path is refused the same way as a second file.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        throw Fehler(QStringLiteral("Das Archiv muss genau eine Datenbank (.db) enthalten."));

    // The entry is always written under this fixed name, whatever it was called in the archive.
    const QString db = QDir(ordner).filePath(QStringLiteral("wiederherstellung.db"));
    try {
        kabinettEntpacken(archiv, name, db);
    } catch (const Fehler&) {
        throw Fehler(QStringLiteral("Das Archiv ist beschädigt oder unvollständig."));
    }
    const QString pruefung = integritaetPruefen(db);
    if (pruefung != QLatin1String("ok"))
        throw Fehler(QStringLiteral("Die Datenbank im Archiv ist beschädigt (%1).").arg(pruefung));

    // Opened read-only and closed when the function returns, before any caller renames the file.
    SqliteDatei verbindung(db, SqliteDatei::Modus::Lesen);
    QStringList tabellen =
        verbindung.spalte(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    // Table names are compared case-insensitively, with both sides lowered.
    for (QString& t : tabellen)
        t = t.toLower();
    QStringList fehlend;
    for (const QString& t : pflichttabellen())
        if (!tabellen.contains(t.toLower())) fehlend << t;
    if (!fehlend.isEmpty())
        throw Fehler(QStringLiteral("Das Archiv enthält keine Kassendatenbank (es fehlt %1).")
                         .arg(fehlend.join(QStringLiteral(", "))));
    const int version = verbindung.wert(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > hoechsteVersion)
        throw Fehler(QStringLiteral("Die Datenbank im Archiv stammt von einer neueren Programmversion "
                                    "(Version %1, dieses Programm kennt höchstens %2).")
                         .arg(version)
                         .arg(hoechsteVersion));
    return db;
}

QString beiseiteName(const QString& datenbank, const QDateTime& zeitpunkt) {
    const QFileInfo info(datenbank);
    // Example: 'kasse.db' becomes 'kasse_vor_Wiederherstellung_' plus the time as ddMMyyyyHHmm
    // plus '.db'. While that name exists, '_2', '_3' and so on are inserted before '.db'.
    const QString basis = info.completeBaseName() + QStringLiteral("_vor_Wiederherstellung_") +
                          zeitpunkt.toString(QStringLiteral("ddMMyyyyHHmm"));
    QString name = info.dir().filePath(basis + QStringLiteral(".db"));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = info.dir().filePath(basis + QStringLiteral("_%1.db").arg(n));
    return name;
}

// Moves the -wal/-shm/-journal files of `von` to the same names of `nach`; all or none.
bool nebendateienMitnehmen(const QString& von, const QString& nach) {
    QStringList bewegt;
    for (const char* e : {"-wal", "-shm", "-journal"}) {
        const QString endung = QLatin1String(e);
        // Missing companions are skipped, so with none present this returns true.
        if (!QFile::exists(von + endung)) continue;
        if (!QFile::rename(von + endung, nach + endung)) {
            // Companions already moved go back, so each file keeps a complete set.
            for (const QString& b : bewegt)
                QFile::rename(nach + b, von + b);
            return false;
        }
        bewegt << endung;
    }
    return true;
}

// Receipts the live database has signed (Austria) or logged by the TSE
// (Germany) above the backup's numbers would leave the record, and the
// register would issue their numbers again: such a restore is refused.
// Returns the reason, empty when nothing fiscal would be lost.
QString fiskalVerlust(const QString& live, const QString& sicherung) {
    // Without a live database there is nothing to lose.
    if (!QFileInfo(live).isFile()) return {};
    SqliteDatei alt(sicherung, SqliteDatei::Modus::Lesen);
    const auto tabelle = [](SqliteDatei& d, const char* name) {
        return d.wert(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='%1'")
                          .arg(QLatin1String(name)))
                   .toInt() > 0;
    };
    // Takes the highest value of the column over those of the given tables that exist; the result
    // is 0 when none exist or all are empty.
    auto hoechste = [&](SqliteDatei& d, const char* spalte, const char* tabellen[], int n) {
        qint64 m = 0;
        for (int i = 0; i < n; ++i)
            if (tabelle(d, tabellen[i]))
                m = std::max(m, d.wert(QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2")
                                           .arg(QLatin1String(spalte), QLatin1String(tabellen[i])))
                                    .toLongLong());
        return m;
    };
    const char* verkaeufe[] = {"Barverkaeufe", "BarverkaeufeVerschieben"};
    const char* tse[] = {"TseTransaktionen"};
    // Example: if the backup's highest receipt number is 120 and the live database holds signed
    // receipts 121 to 125, then belege is 5 and letzter is 125.
    const qint64 bisNummer = hoechste(alt, "Barverkauf_nr", verkaeufe, 2);
    const qint64 bisTse = hoechste(alt, "ID_TseTransaktion", tse, 1);

    // Both connections stay open read-only until the function returns.
    SqliteDatei jetzt(live, SqliteDatei::Modus::Lesen);
    const auto spalte = [](SqliteDatei& d, const char* t, const char* name) {
        return d.wert(QStringLiteral("SELECT count(*) FROM pragma_table_info('%1') WHERE name = '%2'")
                          .arg(QLatin1String(t), QLatin1String(name)))
                   .toInt() > 0;
    };
    qint64 belege = 0, letzter = 0;
    QString zeit;
    for (const char* t : verkaeufe) {
        // A table of an older version without signature columns holds no signed receipt.
        if (!tabelle(jetzt, t) || !spalte(jetzt, t, "JWSString")) continue;
        // Signed rows carry a signature text other than the unsigned "A".
        const QString wo = QStringLiteral("FROM %1 WHERE Barverkauf_nr > %2 AND JWSString IS NOT NULL AND "
                                          "JWSString NOT IN ('', 'A')")
                               .arg(QLatin1String(t))
                               .arg(bisNummer);
        belege += jetzt.wert(QStringLiteral("SELECT count(DISTINCT Barverkauf_nr) ") + wo).toLongLong();
        // Only the table holding the highest signed number so far supplies the time shown.
        const qint64 m = jetzt.wert(QStringLiteral("SELECT coalesce(max(Barverkauf_nr), 0) ") + wo).toLongLong();
        if (m > letzter) {
            letzter = m;
            if (spalte(jetzt, t, "Erfassung"))
                zeit = jetzt.wert(QStringLiteral("SELECT max(Erfassung) FROM %1 WHERE Barverkauf_nr = %2")
                                  .arg(QLatin1String(t))
                                  .arg(m));
        }
    }
    // TSE transactions are counted by any id above the backup's highest.
    const qint64 tseVorgaenge =
        tabelle(jetzt, "TseTransaktionen")
            ? jetzt.wert(QStringLiteral("SELECT count(*) FROM TseTransaktionen WHERE ID_TseTransaktion > %1").arg(bisTse))
                  .toLongLong()
            : 0;
    if (belege == 0 && tseVorgaenge == 0) return {};
    QStringList verloren;
    // The first 19 characters are read as an ISO date-time; a time that does not parse only drops
    // the date from the message.
    const QDateTime wann = QDateTime::fromString(zeit.left(19), Qt::ISODate);
    if (belege > 0)
        verloren << QStringLiteral("%1 signierte Belege (bis BON Nr. %2%3)")
                        .arg(belege)
                        .arg(letzter)
                        .arg(wann.isValid() ? QStringLiteral(" vom ") + wann.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                            : QString());
    if (tseVorgaenge > 0) verloren << QStringLiteral("%1 TSE-Transaktionen ohne Beleg").arg(tseVorgaenge);
    return QStringLiteral("Die Sicherung ist älter als die signierten Daten der aktuellen Datenbank. Mit ihr gingen "
                          "%1 verloren, und die Kasse würde Belegnummern erneut vergeben. Bitte eine neuere "
                          "Sicherung wählen.")
        .arg(verloren.join(QStringLiteral(" und ")));
}

} // namespace

QStringList pflichttabellen() {
    // Checked case-insensitively in entpacktPruefen.
    return {QStringLiteral("Barverkaeufe"), QStringLiteral("Artikelstamm"), QStringLiteral("Einstellungen"),
            QStringLiteral("Protokoll")};
}

Ergebnis archivPruefen(const QString& archiv, int hoechsteVersion) {
    // Created in the system's temporary area and removed, with the extracted copy, when the
    // function returns.
    QTemporaryDir ordner;
    if (!ordner.isValid())
        return {false, abgelehnt(archiv, QStringLiteral("Kein Platz für eine Prüfkopie.")), {}};
    try {
        entpacktPruefen(archiv, hoechsteVersion, ordner.path());
        // The third field, the set-aside path, stays empty because nothing is changed.
        return {
            true, QStringLiteral("Die Sicherung %1 ist in Ordnung.").arg(QFileInfo(archiv).fileName()), {}};
    } catch (const Fehler& f) {
        return {false, abgelehnt(archiv, f.text()), {}};
    }
}

Ergebnis wiederherstellen(const QString& archiv, const QString& datenbank, int hoechsteVersion,
                          const QDateTime& zeitpunkt) {
    const QFileInfo ziel(datenbank);
    // Extracted beside the database, so the final rename stays within one file system.
    QTemporaryDir ordner(ziel.dir().filePath(QStringLiteral(".Wiederherstellung-XXXXXX")));
    if (!ordner.isValid())
        return {
            false,
            abgelehnt(archiv,
                      QStringLiteral("Im Ordner %1 kann nicht geschrieben werden.").arg(ziel.absolutePath())),
            {}};
    try {
        const QString neu = entpacktPruefen(archiv, hoechsteVersion, ordner.path());
        // Companion files beside the checked copy mean it was not closed cleanly, so the copy is
        // refused.
        if (hatNebendateien(neu))
            throw Fehler(QStringLiteral("Die Prüfkopie wurde nicht sauber geschlossen."));
        // Runs before the live file is touched, so a refusal leaves everything as it was.
        if (const QString verlust = fiskalVerlust(datenbank, neu); !verlust.isEmpty()) throw Fehler(verlust);

        QString beiseite;
        Alleinstehend zustand = Alleinstehend::Ja;
        if (ziel.exists()) {
            QString grund;
            // Ja and Unlesbar both continue; only Benutzt refuses.
            zustand = alleinstehendMachen(datenbank, &grund);
            if (zustand == Alleinstehend::Benutzt)
                throw Fehler(QStringLiteral("Die aktuelle Datenbank ist noch geöffnet (%1).").arg(grund));
            // A second name for the current file first: the database path never stands empty.
            beiseite = beiseiteName(datenbank, zeitpunkt);
            // A hard link shares the content without copying it, and a full copy is made only when
            // linking fails. After the rename below, the second name still holds the old content.
            if (::link(QFile::encodeName(datenbank).constData(), QFile::encodeName(beiseite).constData()) !=
                    0 &&
                !QFile::copy(datenbank, beiseite))
                throw Fehler(QStringLiteral("Die aktuelle Datenbank kann nicht als %1 aufbewahrt werden.")
                                 .arg(QFileInfo(beiseite).fileName()));
            // A damaged database could not fold its journal in: the journal files
            // belong to it and go along, never to the restored file.
            if (zustand == Alleinstehend::Unlesbar && !nebendateienMitnehmen(datenbank, beiseite)) {
                // The link or copy is dropped again; the database itself is untouched.
                QFile::remove(beiseite);
                throw Fehler(QStringLiteral(
                    "Die Journaldateien der aktuellen Datenbank lassen sich nicht verschieben."));
            }
            // Flushed before the switch so that the kept copy survives a crash.
            aufPlatteSchreiben(beiseite);
        }
        aufPlatteSchreiben(neu);
        // rename replaces the old directory entry in one step, so a reader sees either the old
        // file or the restored one.
        if (::rename(QFile::encodeName(neu).constData(), QFile::encodeName(datenbank).constData()) != 0) {
            if (!beiseite.isEmpty()) {
                // Undoes the move: journal companions return to the untouched database and the
                // second name is removed.
                if (zustand == Alleinstehend::Unlesbar) nebendateienMitnehmen(beiseite, datenbank);
                QFile::remove(beiseite);
            }
            throw Fehler(QStringLiteral("Die Datenbank %1 kann nicht ersetzt werden.").arg(ziel.fileName()));
        }
        // Flushing the folder makes the rename itself durable.
        aufPlatteSchreiben(ziel.absolutePath());
        QString meldung =
            QStringLiteral("Datenbank aus %1 wiederhergestellt.").arg(QFileInfo(archiv).fileName());
        if (!beiseite.isEmpty())
            meldung += QStringLiteral(" Die bisherige Datenbank liegt unter %1.")
                           .arg(QFileInfo(beiseite).fileName());
        // The third field names the kept copy; it is empty when no database existed before.
        return {true, meldung, beiseite};
    } catch (const Fehler& f) {
        return {false, abgelehnt(archiv, f.text()), {}};
    }
}

} // namespace maintenance

#pragma once
#include "maintenance/Ergebnis.h"

#include <QDate>
#include <QString>
#include <functional>

namespace shell {

class Kasse;

// Backup, restore, compaction and the speed-up as the register runs them: with
// its audit entries, its messages, and the main connection closed and opened
// again around the file work. A main database on a PostgreSQL server is backed up
// and restored with the server's own tools into the same folders (archives
// "ZumoVarelo<ddmmyyyyhhmm>.dump"); its compaction is the server's.

// The main database file, empty when the main database is no file.
QString hauptdatenbankDatei(Kasse& k);
// The file choice of the restore: the archives of the main database's kind.
QString sicherungsfilter(Kasse& k);

// A backup into `ordner` (empty: "Sicherungen" in the data folder); a failure
// only writes "Sicherungskopie konnte nicht erstellt werden!" to the audit log.
bool sichernMitProtokoll(Kasse& k, const QString& ordner);

// The button "sichern": into the folder of `ed_datenbanksichern`. The message
// is what the user reads.
maintenance::Ergebnis sichernVonHand(Kasse& k);

// The backup at program end into the weekday's folder. Never raises.
void wochentagsSicherung(Kasse& k) noexcept;

// Brings an archive back: checks it, closes the main connection, swaps the
// file (on a server: restores the archive in one transaction), opens the
// connection again (also when nothing changed).
maintenance::Ergebnis wiederherstellen(Kasse& k, const QString& archiv);

// The help's start page for the chosen language (`rg_sprache`): "HTML/index.html" for
// German, Austrian and Swiss German, else "HTMLE/index.html". The delivered folder
// beside the program comes first; without it, the copy built into the program
// (a resource path, ":/hilfe/...").
QString hilfeseite(const QString& programmordner, int sprache);
QString hilfeseite(Kasse& k);

// What a long maintenance run shows while it works.
using Anzeige = std::function<void(const QString& status, int position, int maximum)>;

// "KASSE beschleunigen" after the date check and the question; also the
// compaction with its program `jetcomp`. The message is what the user reads.
maintenance::Ergebnis beschleunigen(Kasse& k, const QDate& datum, const QString& jetcomp, const Anzeige& anzeige);
// "Tagesabrechnungen zurückholen" after the question.
maintenance::Ergebnis zurueckholen(Kasse& k, const QString& jetcomp, const Anzeige& anzeige);

} // namespace shell

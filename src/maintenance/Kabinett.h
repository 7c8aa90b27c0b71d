#pragma once
#include <QList>
#include <QString>

namespace maintenance {

// Microsoft Cabinet archives (MSZIP), written and read through libgcab.
// Used for the database backups and for the hand-over archive to the tax adviser.
// Every function throws basis::Fehler with a German text on failure.

struct KabinettMitglied {
    QString name;   // name inside the archive, without a path
    QString quelle; // file whose bytes are stored
};

struct KabinettEintrag {
    QString name;
    qint64 groesse = 0;
};

// Writes a cabinet holding the given members in one MSZIP folder. An existing
// file at `archiv` is replaced; on failure no partial archive is left behind.
// A member must stay below 2 GiB (the format's per-folder limit).
void kabinettSchreiben(const QString& archiv, const QList<KabinettMitglied>& mitglieder);

// The members of a cabinet; throws when the file is no readable cabinet.
QList<KabinettEintrag> kabinettInhalt(const QString& archiv);

// Extracts one member into the file `zielDatei` (replaced when present). Throws
// when the member is missing, the data are damaged or fewer bytes come out than the archive declares.
void kabinettEntpacken(const QString& archiv, const QString& mitglied, const QString& zielDatei);

} // namespace maintenance

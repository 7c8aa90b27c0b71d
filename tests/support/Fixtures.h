#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The register's own lists, written down once from its data model, settings
// list and message catalogue (tests/support/fixtures). Tests compare the code
// against them, so a dropped column, a missing setting or a mistyped message fails.
namespace Fixtures {

struct Spaltendefinition {
    QString name;
    QString typ; // int, smallint, long, float, text, memo, datetime; empty: only the name is checked
    int laenge = 0;
    bool notNull = false;
    QString standard;
};
// Table name → its columns in table order.
QList<std::pair<QString, QList<Spaltendefinition>>> tabellen();

struct Einstellung {
    QString schluessel;
    bool hatStandard = false;
    QString standard;
};
QList<Einstellung> einstellungen();

// id → text, in catalogue order.
QList<std::pair<QString, QString>> meldungen();

} // namespace Fixtures

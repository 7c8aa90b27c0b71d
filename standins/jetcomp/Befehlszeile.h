#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// What the register asks JETCOMP to do.
struct Auftrag {
    bool v3 = false;
    QString quelle, passwort, ziel;
};

// Reads  [-v3] -src:"<file>" -w"<password>" -dest:"<file>"  from the program's
// arguments. The caller's shell may hand the quotes through or strip them, and
// may split a value from its option or a quoted value at its blanks: all of
// these give the same result. Option names are case-insensitive. Returns
// nothing (and the reason in *fehler) for anything else.
std::optional<Auftrag> befehlszeileLesen(const QStringList& argumente, QString* fehler);

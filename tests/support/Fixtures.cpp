/*
 * Reads the fixture text files under ORVENPOS_SUPPORT_FIXTURES into the lists tests compare
 * against. zeilen hands each reader only the non-blank lines that do not start with '#', and each
 * reader splits them into its own fields.
 */
#include "Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QStringList zeilen(const char* datei) {
    QFile f(QStringLiteral(ORVENPOS_SUPPORT_FIXTURES "/") + QLatin1String(datei));
    // EXPECT, not ASSERT: a missing file records a failure and the reader goes on with an empty
    // list.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << datei;
    QStringList z;
    for (const QString& zeile : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!zeile.trimmed().isEmpty() && !zeile.startsWith(QLatin1Char('#'))) z << zeile;
    return z;
}
} // namespace

QList<std::pair<QString, QList<Fixtures::Spaltendefinition>>> Fixtures::tabellen() {
    QList<std::pair<QString, QList<Spaltendefinition>>> t;
    for (const QString& zeile : zeilen("tabellen.txt")) {
        if (zeile.startsWith(QLatin1Char('['))) {
            // A line "[name]" opens a table with its brackets dropped; the column lines after it
            // belong to that table until the next header.
            t.append({zeile.mid(1, zeile.size() - 2), {}});
            continue;
        }
        QStringList teile = zeile.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Spaltendefinition s;
        s.name = teile.takeFirst();
        if (!teile.isEmpty()) s.typ = teile.takeFirst();
        // Only a text column takes a length: "name text 40 NOT NULL" gives typ text, laenge 40 and
        // notNull true.
        if (s.typ == QLatin1String("text") && !teile.isEmpty()) s.laenge = teile.takeFirst().toInt();
        const QString rest = teile.join(QLatin1Char(' '));
        s.notNull = rest.contains(QLatin1String("NOT NULL"));
        // Everything after "DEFAULT " is the default, so "DEFAULT 0" gives "0".
        if (rest.contains(QLatin1String("DEFAULT "))) s.standard = rest.section(QLatin1String("DEFAULT "), 1).trimmed();
        t.last().second << s;
    }
    return t;
}

QList<Fixtures::Einstellung> Fixtures::einstellungen() {
    QList<Einstellung> l;
    for (const QString& zeile : zeilen("einstellungen.txt")) {
        const qsizetype tab = zeile.indexOf(QLatin1Char('\t'));
        // A tab splits key from default; a line without a tab is a setting with no default, while
        // "key" followed by a tab has one that is empty.
        l << (tab < 0 ? Einstellung{zeile.trimmed(), false, {}} : Einstellung{zeile.left(tab), true, zeile.mid(tab + 1)});
    }
    return l;
}

QList<std::pair<QString, QString>> Fixtures::meldungen() {
    QList<std::pair<QString, QString>> l;
    // Section 1 onward keeps any further tabs as part of the text.
    for (const QString& zeile : zeilen("meldungen.txt")) l.append({zeile.section(QLatin1Char('\t'), 0, 0), zeile.section(QLatin1Char('\t'), 1)});
    return l;
}

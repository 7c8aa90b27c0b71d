#pragma once
// The auditor's side of the exports, written against the published formats
// and OpenSSL only: nothing here calls the register's export code.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A semicolon-separated file: header and rows, fields unquoted.
struct CsvDatei {
    QStringList kopf;
    QList<QStringList> zeilen;
    QStringList probleme; // line ends, encoding, field counts
    QString wert(const QStringList& zeile, const QString& spalte) const;
};
CsvDatei CsvLesen(const QString& datei);

// The published DSFinV-K 2.x column lists, file by file.
const QMap<QString, QStringList>& VeroeffentlichteSpalten();

struct DsfinvkBefund {
    QStringList probleme;
    int belege = 0, abschluesse = 0, signaturen = 0;
};
// The whole folder: index.xml and its DTD, every file against the published
// list and against index.xml's types and lengths, the sums across files, and
// every TSE signature against tse.csv's key.
DsfinvkBefund DsfinvkOrdnerPruefen(const QString& ordner);

struct DepBefund {
    QStringList probleme;
    int belege = 0, gruppen = 0;
    qint64 umsatz = 0; // the last counter, cents
    int ausgefallen = 0; // receipts with the outage mark instead of a signature
};
// A DEP and its cryptographic material container, as a verifier reads them:
// each signature with its group's certificate, the chaining values from the
// register id (or from `vorherigeJws`) on, the turnover counters with the AES key.
// A receipt with the outage mark has no signature to check; the first signed
// receipt after such a run must be a zero receipt (the collective receipt).
DepBefund DepPruefen(const QString& depDatei, const QString& kryptoDatei, const QString& vorherigeJws = {},
                     qint64 vorherigerZaehler = 0);

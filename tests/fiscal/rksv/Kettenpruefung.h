#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Checks a register's stored receipt chain with OpenSSL alone, straight from
// the database file (live rows and the speed-up's archive): signatures,
// chaining values, turnover counters, payloads. A receipt with the outage mark
// has no signature to check; the first signed receipt after such a run must
// be a zero receipt (the collective receipt).
struct AesAb {
    int abNummer;          // first receipt number encrypted with this key
    QByteArray schluessel; // standard base64, as the register keeps it
};

struct Kettenbericht {
    int belege = 0;
    qint64 umsatz = 0; // running sum of the receipt totals, cents
    QStringList fehler;
    QStringList zertifikate; // distinct signing certificates, in order of use
    int ausgefallen = 0;     // receipts with the outage mark instead of a signature
};

Kettenbericht KettePruefen(const QString& hauptdatei, const QString& kassenId,
                           const QList<AesAb>& schluessel);

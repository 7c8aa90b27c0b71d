#pragma once
#include <QDate>
#include <QList>
#include <QString>

namespace data {
class Tdm_datenbank;
}

namespace maintenance {

// "Datenbank leeren": groups of tables emptied for a new start. The statements
// run one by one on the main connection without a transaction, so a failure
// leaves the groups and statements before it done. Each group writes its audit
// text when done.
enum class Loeschgruppe { Erfassungen, Statistiken, Kunden, Artikel, Lieferanten, Nummernkreise };

struct Gruppentexte {
    const char* knopf; // button, e.g. "btn_erfassungen"
    const char* haken; // its done-marker, e.g. "cb_erfassungen"
    QString titel;     // caption
    bool sichtbar;     // shown on the form
    QString frage;     // the question before a single group
    QString erledigt;  // message afterwards; also the audit text
};

// The groups in the order "Alle Daten löschen" runs them.
QList<Loeschgruppe> alleGruppen();
Gruppentexte gruppentexte(Loeschgruppe g);

class Datenbankinitialisierung {
public:
    // `fiskal`: the register signs (Austria) or logs to a TSE (Germany).
    Datenbankinitialisierung(data::Tdm_datenbank& dm, int firma, bool fiskal);

    // Why the sales may not be deleted, empty when they may: with a fiscal mode on,
    // signed or TSE-logged receipts are the shop's legal records.
    QString erfassungenGesperrt();

    // Runs one group and writes its audit text. Throws basis::Fehler.
    void loeschen(Loeschgruppe g, const QDate& heute);
    // Every group in order; the first failure stops the sequence.
    void allesLoeschen(const QDate& heute);

private:
    data::Tdm_datenbank& m_dm;
    int m_firma;
    bool m_fiskal;
};

} // namespace maintenance

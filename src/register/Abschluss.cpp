/*
 * Completes a sale: it checks the fiscal mode and preconditions, charges the card terminal before
 * locking the main database, then inside one transaction draws the receipt number, rereads article
 * taxes, splits the VAT, writes one row per position, signs or closes the TSE transaction, books
 * the cash book and commits; afterwards it prints, opens the drawer and resets the sale. A card
 * approval is kept in m_genehmigung and reused when the same unchanged sale is retried. When the
 * outcome of the commit is uncertain, versuchSuchen looks for the rows; an undecided attempt is
 * kept in m_offen and a JSON file beside the local database, and offenenVersuchKlaeren settles it
 * before any new completion. nullbelegSchreiben writes a signed zero receipt through the same row
 * writer.
 */
#include "register/Abschluss.h"

#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "data/Satz.h"
#include "data/SqlDialect.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace basis;

namespace kasse {

namespace {

// Positions of the columns the completion writes, looked up once.
struct Spalten {
    // Column positions in BarverkaufSchema, each looked up by its column name through pflicht.
    int id, firma, periode, nummer, position, filiale, kassa, angestellte, erfassung, kunde, artikel, menge, preis,
        rabatt, einkaufspreis, status, tagesabrechnung, barBetrag, zahlungsart, barbetrag2, zahlungsart2,
        kundeBruttoNetto, kartenBelegNr, angNr, groessenbezeichnung, seriennummer, anzahlTickets, zusatztext1,
        periodeAu, auftragNr, artikelMwSt, ausserhausMwSt, nichtSteuerpflichtig, mwstProzent, kassenId;
    // Index 0 to 3 stand for the VAT bands A to D, matching TMwStAufteilung::mwst and netto.
    std::array<int, 4> mwst, netto;
    // Index 0 holds column Menge1 and index 29 holds Menge30.
    std::array<int, 30> mengen;

    Spalten() {
        const data::Tabellenschema& s = data::BarverkaufSchema();
        auto p = [&s](const char* n) { return s.pflicht(QLatin1String(n)); };
        id = p("ID_Barverkaufspositionen"), firma = p("Firma"), periode = p("Periode_bv"), nummer = p("Barverkauf_nr");
        position = p("Position_X"), filiale = p("Filiale"), kassa = p("Kassa"), angestellte = p("Angestellte");
        erfassung = p("Erfassung"), kunde = p("Kunde"), artikel = p("Artikel"), menge = p("Menge"), preis = p("Preis");
        rabatt = p("Rabatt"), einkaufspreis = p("Einkaufspreis"), status = p("Status");
        tagesabrechnung = p("Tagesabrechnung"), barBetrag = p("BarBetrag");
        zahlungsart = p("Zahlungsart"), barbetrag2 = p("Barbetrag2"), zahlungsart2 = p("Zahlungsart2");
        kundeBruttoNetto = p("KundeBruttoNetto"), kartenBelegNr = p("KartenBelegNr"), angNr = p("AngNr");
        groessenbezeichnung = p("Groessenbezeichnung"), seriennummer = p("Seriennummer");
        anzahlTickets = p("AnzahlTickets"), zusatztext1 = p("Zusatztext1"), periodeAu = p("Periode_au_merken");
        auftragNr = p("Auftrag_nr_merken"), artikelMwSt = p("ArtikelMwSt"), ausserhausMwSt = p("AusserhausMwSt");
        nichtSteuerpflichtig = p("NichtSteuerpflichtig"), mwstProzent = p("MwStProzent"), kassenId = p("KassenID");
        // The letter picks the band column: i = 2 gives "MWSTCBetrag" and "NettoCBetrag".
        const char* baender = "ABCD";
        for (int i = 0; i < 4; ++i) {
            mwst[i] = s.pflicht(QStringLiteral("MWST%1Betrag").arg(QLatin1Char(baender[i])));
            netto[i] = s.pflicht(QStringLiteral("Netto%1Betrag").arg(QLatin1Char(baender[i])));
        }
        for (int i = 0; i < 30; ++i)
            mengen[i] = s.pflicht(QStringLiteral("Menge%1").arg(i + 1));
    }
};

const Spalten& spalten() {
    // A function-local static: built on the first call only, and its initialisation is thread-safe
    // by the language rules.
    static const Spalten s;
    return s;
}

// Which drawer option belongs to which button.
const char* ladenOption(Zahlknopf knopf) {
    switch (knopf) {
    case Zahlknopf::Speichern:
        return "cb_kassaoeffnen_speichern.Checked";
    case Zahlknopf::Kreditkarte:
        return "cb_kassaoeffnen_kreditkarte.Checked";
    case Zahlknopf::Bankomat:
        return "cb_kassaoeffnen_bankomat.Checked";
    case Zahlknopf::Bargeld:
        return "cb_kassaoeffnen_bargeld.Checked";
    case Zahlknopf::Gutschrift:
        // A credit note has no drawer option, so abschliessen never opens the drawer for it.
        return nullptr;
    }
    // Reached only for a value outside the listed buttons.
    return nullptr;
}

// A declined card payment: the terminal step wrote its audit entry, the
// cashier reads the text once; nothing else is logged.
class KarteAbgelehnt : public Fehler {
public:
    using Fehler::Fehler;
};

// Date and time of an approval as the audit log shows it.
QString zeitText(const QDateTime& zeit) {
    return zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

// Speichern and Bargeld share code 0; zeilenSchreiben writes the full amount into Barbetrag2 only
// for code 0.
int ZahlungsartVon(Zahlknopf knopf) {
    switch (knopf) {
    case Zahlknopf::Speichern:
    case Zahlknopf::Bargeld:
        return 0;
    case Zahlknopf::Bankomat:
        return 1;
    case Zahlknopf::Kreditkarte:
        return 2;
    case Zahlknopf::Gutschrift:
        return 5;
    }
    return 0;
}

bool DruecktBeleg(Zahlknopf knopf) {
    // Every button except Speichern produces a receipt.
    return knopf != Zahlknopf::Speichern;
}

// Band 0 returns MwStA and band 3 MwStD; zeilenSchreiben calls it with 0 to 3.
Geld TMwStAufteilung::mwst(int band) const {
    const Geld TMwStAufteilung::*felder[] = {&TMwStAufteilung::MwStA, &TMwStAufteilung::MwStB, &TMwStAufteilung::MwStC,
                                             &TMwStAufteilung::MwStD};
    return this->*felder[band];
}

Geld TMwStAufteilung::netto(int band) const {
    const Geld TMwStAufteilung::*felder[] = {&TMwStAufteilung::NettoA, &TMwStAufteilung::NettoB,
                                             &TMwStAufteilung::NettoC, &TMwStAufteilung::NettoD};
    return this->*felder[band];
}

Abschluss::Abschluss(data::Tdm_datenbank& dm, const Einstellungen& e, const Anwendungszustand& zustand,
                     Verkauf& verkauf, Fiskalzustand& fiskal)
    : m_dm(dm), m_e(e), m_zustand(zustand), m_verkauf(verkauf), m_fiskal(fiskal) {}

// A retry of the very same sale (same stand, amount and lines) reuses the stored approval and
// returns without contacting the terminal, logging that the card was not charged again.
void Abschluss::karteBezahlen(Geld betrag, const QList<Lokalzeile>& zeilen) {
    if (m_genehmigung && m_genehmigung->stand == m_verkauf.stand() && m_genehmigung->betrag == betrag &&
        m_genehmigung->zeilen == zeilen) {
        m_dm.protokoll(QStringLiteral("Kartenzahlung %1 vom %2 bereits genehmigt: Karte nicht erneut belastet")
                           .arg(betrag.text(), zeitText(m_genehmigung->zeit)));
        return;
    }
    // An approval of a sale that changed since belongs to no sale any more.
    if (m_genehmigung) {
        m_dm.protokoll(QStringLiteral("Kartenzahlung %1 vom %2 nicht verwendet: Verkauf geändert")
                           .arg(m_genehmigung->betrag.text(), zeitText(m_genehmigung->zeit)));
        m_genehmigung.reset();
    }
    // Thrown before any terminal call; abschliessen reports it through zurueckgesetzt.
    if (!m_ports.kartenterminal)
        throw Fehler(QStringLiteral("Kartenzahlung nicht möglich: kein Kartenterminal eingerichtet."));
    const Kartenterminal::Antwort a = m_ports.kartenterminal->bezahlen(betrag);
    // Only Abgelehnt stops the payment here; the approval is then recorded with the sale's current
    // stand, amount, lines and time so a later retry can match it.
    if (a.ergebnis == Kartenterminal::Ergebnis::Abgelehnt) throw KarteAbgelehnt(a.text);
    m_genehmigung = Kartengenehmigung{m_verkauf.stand(), betrag, zeilen, QDateTime::currentDateTime()};
}

// Never returns: callers rely on it throwing, and the text is written to the log only when
// protokollieren is set.
void Abschluss::ablehnen(const QString& text, bool protokollieren) {
    if (protokollieren) m_dm.protokoll(text);
    throw AbschlussAbgelehnt(text);
}

QList<Abschluss::Lokalzeile> Abschluss::lokaleZeilen() {
    // Built once: nine named columns followed by Menge1 to Menge30, so each row has 39 values and
    // w[9 + i] is Menge(i+1).
    static const QString sql = [] {
        QStringList s{
            QStringLiteral("Artikel"),      QStringLiteral("Menge"),         QStringLiteral("Preis"),
            QStringLiteral("Rabatt"),       QStringLiteral("Einkaufspreis"), QStringLiteral("Groessenbezeichnung"),
            QStringLiteral("Seriennummer"), QStringLiteral("AnzahlTickets"), QStringLiteral("Zusatztext1")};
        for (int i = 1; i <= 30; ++i)
            s << QStringLiteral("Menge%1").arg(i);
        return QStringLiteral("select %1 from Artikelpositionen order by ID_Artikelposition")
            .arg(s.join(QStringLiteral(", ")));
    }();
    QList<Lokalzeile> zeilen;
    m_dm.lokal().jedeZeile(sql, {}, [&zeilen](const QVariantList& w) {
        Lokalzeile z;
        z.artikel = w[0].toString();
        z.menge = Menge::ausDouble(w[1].toDouble());
        z.preis = Geld::ausDouble(w[2].toDouble());
        z.rabatt = Prozent::ausDouble(w[3].toDouble());
        // The purchase price stays a plain double, unlike the Menge, Geld and Prozent values
        // above.
        z.einkaufspreis = w[4].toDouble();
        z.groessenbezeichnung = w[5].toString();
        z.seriennummer = w[6].toString();
        z.anzahlTickets = w[7].toInt();
        z.zusatztext1 = w[8].toString();
        for (int i = 0; i < 30; ++i)
            z.mengen[i] = w[9 + i].toDouble();
        zeilen << z;
    });
    return zeilen;
}

// Collects the distinct articles and queries the article master in chunks of at most 50; 120
// articles run as 50, 50 and 20, using texte[50], texte[50] and texte[20].
QHash<QString, Abschluss::Artikelsteuer> Abschluss::steuernLesen(const QList<Lokalzeile>& zeilen) {
    // One query for all articles of the sale.
    QHash<QString, Artikelsteuer> steuern;
    QStringList artikel;
    for (const Lokalzeile& z : zeilen)
        if (!artikel.contains(z.artikel)) artikel << z.artikel;
    for (qsizetype von = 0; von < artikel.size(); von += 50) {
        const QStringList teil = artikel.mid(von, 50);
        // The statement text for each list length is built once.
        static const QStringList texte = [] {
            // Entry 0 is an empty placeholder so that texte.at(n) holds the statement with n
            // question marks; a chunk is never empty, so it is not used.
            QStringList t{QString()};
            for (int n = 1; n <= 50; ++n)
                t << QStringLiteral(
                         "select Artikel, MWST, NichtSteuerpflichtig from Artikelstamm where Artikel in (%1)")
                         .arg(QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')));
            return t;
        }();
        QVariantList werte;
        werte.reserve(teil.size());
        for (const QString& a : teil)
            werte << a;
        m_dm.haupt().jedeZeile(texte.at(teil.size()), werte, [&steuern](const QVariantList& z) {
            // Only articles found get an entry with gefunden true; missing ones come back from
            // value() as a default Artikelsteuer, which zeilenSchreiben checks through gefunden.
            steuern.insert(z[0].toString(), {true, z[1].toInt(), z[2].toInt() == 1});
        });
    }
    return steuern;
}

// Gross amounts are summed per band 1 to 4; other categories count only towards the total.
// Positions of 5.00 and 7.00 in band 2 and 3.00 in category 0 give brutto[1] = 12.00 and a total
// of 15.00.
TMwStAufteilung Abschluss::MwStAufteilen(const QList<Posten>& posten, const TMwStSaetze& saetze, bool fuenfCent) {
    std::array<Geld, 4> brutto{};
    Geld gesamt;
    for (const Posten& p : posten) {
        gesamt += p.betrag;
        if (p.kategorie >= 1 && p.kategorie <= 4) brutto[p.kategorie - 1] += p.betrag;
    }
    // The VAT of a band is rounded once, from the band's gross, not per position.
    std::array<Geld, 4> mwst{}, netto{};
    for (int i = 0; i < 4; ++i) {
        mwst[i] = MwStAusBrutto(brutto[i], saetze.satz(i + 1));
        netto[i] = brutto[i] - mwst[i];
    }
    TMwStAufteilung a;
    // Only the total is rounded to five cents; band VAT and net stay unrounded.
    a.Gesamt = fuenfCent ? RundenAufFuenfCent(gesamt) : gesamt;
    a.MwStA = mwst[0], a.MwStB = mwst[1], a.MwStC = mwst[2], a.MwStD = mwst[3];
    a.NettoA = netto[0], a.NettoB = netto[1], a.NettoC = netto[2], a.NettoD = netto[3];
    return a;
}

// Order matters: settle an undecided earlier attempt, check fiscal preconditions, build the
// receipt, charge the card, store inside the transaction, then print, check what is missing, and
// reset the sale.
Beleg Abschluss::abschliessen(Zahlknopf knopf) {
    // An earlier completion that may be stored already comes first: never a second copy of it.
    if (std::optional<Beleg> frueher = offenenVersuchKlaeren()) return *frueher;

    Fiskalmodus modus = Fiskalmodus::Keiner;
    try {
        modus = FiskalmodusLesen(m_e);
    } catch (const Fehler& f) {
        // ablehnen always throws, so a mode that cannot be read stops the completion and is
        // logged.
        ablehnen(f.text(), true);
    }
    // In German mode the completion needs a ready fiscal state, a TSE port and an open TSE
    // transaction; the log entry adds the status, transaction and start time.
    if (modus == Fiskalmodus::Deutschland && (!m_fiskal.bereit() || !m_ports.tse || !m_fiskal.tseTransaktionOffen())) {
        const QString text = QStringLiteral("Abrechnung kann nicht durchgeführt werde wegen TSE!");
        m_dm.protokoll(text + QLatin1Char(' ') + m_fiskal.statustext() + m_fiskal.tseTransaktion() + QLatin1Char(' ') +
                       QString::number(m_fiskal.tseStartzeit()));
        throw AbschlussAbgelehnt(text);
    }

    Beleg b;
    b.knopf = knopf;
    b.zahlungsart = ZahlungsartVon(knopf);
    b.zeit = QDateTime::currentDateTime();
    b.startbeleg = m_fiskal.startbeleg();
    b.fiskal = modus != Fiskalmodus::Keiner;
    // Without an open local database, or with no positions, it stops before anything is written.
    if (!m_dm.lokalOffen()) ablehnen(Tfrm_strings::text("sm_8"));
    QList<Lokalzeile> zeilen = lokaleZeilen();
    if (zeilen.isEmpty()) ablehnen(Tfrm_strings::text("sm_9"));
    b.periode = m_zustand.Periode;
    b.firma = m_zustand.Firmennummer;
    bool kassaOk = false;
    // The register number must parse as an integer; empty or non-numeric text rejects the sale.
    b.kassa = m_e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt(&kassaOk);
    if (!kassaOk) ablehnen(QStringLiteral("Kassennummer muß Zahl sein!"));
    const TMwStSaetze saetze = m_e.MwStSaetzeLesen();

    // Positive quantities in the local table become negative, then the sale is reloaded and the
    // rows reread so the check below uses the negated amounts. Quantities already negative stay as
    // they are, so a second press does not flip them back.
    if (knopf == Zahlknopf::Gutschrift) {
        // A credit note: every quantity becomes negative.
        QStringList teile{QStringLiteral("Menge = case when Menge > 0 then -Menge else Menge end")};
        for (int i = 1; i <= 30; ++i)
            teile << QStringLiteral("Menge%1 = case when Menge%1 > 0 then -Menge%1 else Menge%1 end").arg(i);
        m_dm.lokal().ausfuehren(QStringLiteral("update Artikelpositionen set ") + teile.join(QStringLiteral(", ")));
        m_verkauf.laden();
        zeilen = lokaleZeilen();
    }

    // From here on the total on screen stays as it is until the completion ends.
    m_verkauf.speichernLaeuft(true);
    // The guard clears the saving state on every exit from abschliessen, including each throw
    // below.
    struct Freigabe {
        Verkauf& v;
        ~Freigabe() { v.speichernLaeuft(false); }
    } freigabe{m_verkauf};

    // The screen and the positions must agree to the cent.
    Geld gesamt;
    for (const Lokalzeile& z : zeilen)
        gesamt += z.betrag();
    // The sum is rounded the same way the screen total is before the two are compared.
    if (m_verkauf.fuenfCent()) gesamt = RundenAufFuenfCent(gesamt);
    if (gesamt != m_verkauf.gesamtbetrag()) ablehnen(Tfrm_strings::text("sm_12"));
    b.gesamtbetrag = m_verkauf.gesamtbetrag();
    // Only a cash payment records the amount given.
    if (knopf == Zahlknopf::Bargeld) b.gegeben = m_verkauf.baranzeige();

    // Outside the Austrian and German modes the register id is "1".
    b.kassenId = QStringLiteral("1");
    if (modus == Fiskalmodus::Oesterreich) b.kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    if (modus == Fiskalmodus::Deutschland) b.kassenId = m_e.text(QStringLiteral("ed_kassenID2.Text")).trimmed();
    // A card that failed stops no sale (the receipt carries the outage mark); one never checked does.
    if (modus == Fiskalmodus::Oesterreich && !m_fiskal.bereit() && m_fiskal.status() != Geraetestatus::Gestoert) {
        m_dm.protokoll(QStringLiteral("Karte nicht aktiv!Warten Sie bitte bis links oben *Kartenleser betriebsbereit* "
                                      "steht."));
        throw AbschlussAbgelehnt(QStringLiteral("Karte nicht aktiv!\rWarten Sie bitte bis links oben *Kartenleser "
                                                "betriebsbereit* steht und\r\rschließen Sie bitte diese Meldung"));
    }

    // The register may not sign any more, or the card came back and the collective receipt comes first.
    if (modus == Fiskalmodus::Oesterreich && m_ports.signierer) m_ports.signierer->vorbereiten();

    // Printers and drawer are found before the database is locked.
    const char* option = ladenOption(knopf);
    // The drawer opens only if the button has an option, that option is checked, and a drawer port
    // exists.
    const bool ladeOeffnen = option && m_e.an(QLatin1String(option)) && m_ports.lade;
    if (m_ports.drucker) m_ports.drucker->vorbereiten();
    if (ladeOeffnen) m_ports.lade->vorbereiten();

    // A card is charged only for Bankomat or Kreditkarte and only when the terminal switch of the
    // card payments tab is on.
    const bool karte = (knopf == Zahlknopf::Bankomat || knopf == Zahlknopf::Kreditkarte) &&
                       m_e.an(QStringLiteral("sw_terminal_zvt.StateOn"));
    // What went wrong: logged (after any rollback, so the entry stays) and shown with sm_13.
    auto zurueckgesetzt = [this](const std::exception& e, const QString& zusatz = {}) {
        const auto* f = dynamic_cast<const Fehler*>(&e);
        const QString text = f ? f->text() : QString::fromLocal8Bit(e.what());
        m_dm.protokoll(Tfrm_strings::text("sm_14") + text);
        return AbschlussZurueckgesetzt(Tfrm_strings::text("sm_13") + text + zusatz);
    };
    // The card is charged before the database is locked: a customer typing a
    // PIN must not hold the write lock every register of the shop waits for.
    try {
        if (karte) karteBezahlen(b.gesamtbetrag, zeilen);
    } catch (const KarteAbgelehnt& f) {
        // A decline becomes a plain rejection without an extra log entry; any other error, such as
        // a missing terminal, goes through zurueckgesetzt and is logged.
        throw AbschlussAbgelehnt(f.text());
    } catch (const std::exception& e) {
        throw zurueckgesetzt(e);
    }

    // A sale not stored: the card approval stays with it, so the next try
    // stores it without charging the card again.
    auto gescheitert = [&](const std::exception& e) {
        // A transaction the TSE signed already is recorded as abandoned, outside the rolled-back one.
        QString zusatz = m_ports.tse ? m_ports.tse->verworfen(FehlerText(e)) : QString();
        if (!zusatz.isEmpty()) zusatz.prepend(QLatin1Char('\r'));
        // Without a card approval the message carries only the error and any TSE note.
        if (!karte || !m_genehmigung) return zurueckgesetzt(e, zusatz);
        m_dm.protokoll(QStringLiteral("Kartenzahlung genehmigt, Barverkauf nicht gespeichert: %1 vom %2")
                           .arg(m_genehmigung->betrag.text(), zeitText(m_genehmigung->zeit)));
        return zurueckgesetzt(e, zusatz + QStringLiteral("\rDie Kartenzahlung über %1 ist genehmigt. Beim nächsten "
                                                         "Abschluss dieses Verkaufs wird die Karte nicht noch einmal "
                                                         "belastet.")
                                              .arg(m_genehmigung->betrag.text()));
    };

    const bool kassenbuch = m_e.an(QStringLiteral("sw_kassenbuch.StateOn"));
    std::optional<Versuch> versuch;
    try {
        // The transaction guard rolls back when the scope is left without commit, which every
        // throw in this block does.
        data::Transaktion t(m_dm.haupt(), QStringLiteral("Barverkauf"));
        b.nummer = m_dm.NaechsteBarverkaufNr();
        // -1 means no receipt number could be drawn.
        if (b.nummer == -1) throw Fehler(Tfrm_strings::text("sm_56"));
        // Another register may have changed an article meanwhile: what is
        // stored follows the article master as it is inside the lock.
        const QHash<QString, Artikelsteuer> steuern = steuernLesen(zeilen);
        QList<Posten> posten;
        for (const Lokalzeile& z : zeilen)
            posten << Posten{z.betrag(), steuern.value(z.artikel).mwst};
        b.mwst = MwStAufteilen(posten, saetze, m_verkauf.fuenfCent());
        // The first row id and the count of inserted rows are what versuchSuchen needs to find
        // these rows again.
        const auto [ersteId, anzahl] = zeilenSchreiben(b, zeilen, steuern, saetze);

        // A fiscal mode without its device step must not store an unsigned sale.
        if (modus == Fiskalmodus::Oesterreich) {
            if (!m_ports.signierer) throw Fehler(QStringLiteral("Signierung fehlgeschlagen"));
            m_ports.signierer->signieren(b);
        }
        // The TSE port is known to exist here: German mode without it was rejected earlier.
        if (modus == Fiskalmodus::Deutschland) m_ports.tse->abschliessen(b);
        if (kassenbuch && m_ports.kassenbuch) m_ports.kassenbuch->buchen(b);
        // What finds this sale again when the server's answer to COMMIT is lost.
        versuch = Versuch{b.nummer, ersteId, anzahl, b.kassa, b.kassenId, b.zeit, knopf, ladeOeffnen, {}};
        t.commit();
    } catch (const SpeichernUngewiss&) {
        // The guard has rolled back what it could; whether the server committed shows in its rows.
        // The positions' fingerprint is taken only here: a sale that stored normally never needs it.
        if (versuch) versuch->positionen = fingerabdruck(zeilen);
        Beleg gefunden;
        // versuch is set just before commit, so an uncertain failure before that point counts as
        // nothing stored.
        switch (versuch ? versuchSuchen(*versuch, gefunden) : Befund::Fehlt) {
        // The rows are on the server, so the completion continues with printing exactly as after a
        // normal commit.
        case Befund::Gespeichert:
            m_dm.protokoll(QStringLiteral("BON Nr. %1: Verbindung brach beim Speichern ab, Verkauf auf dem Server "
                                          "gespeichert vorgefunden")
                               .arg(b.nummer));
            break;
        case Befund::Fehlt:
            // Reported like any failed store, including the TSE note and the reminder about the
            // card approval.
            throw gescheitert(Fehler(QStringLiteral("Die Verbindung zum Datenbankserver brach beim Speichern ab. "
                                                    "Es wurde nichts gespeichert; bitte noch einmal abschließen.")));
        case Befund::Offen:
            // Kept in memory and on disk; every later completion first goes through
            // offenenVersuchKlaeren and is refused while the server cannot answer.
            versuchMerken(*versuch);
            m_dm.protokoll(QStringLiteral("BON Nr. %1: Verbindung brach beim Speichern ab, ob gespeichert ist "
                                          "ungeklärt")
                               .arg(b.nummer));
            throw AbschlussAbgelehnt(
                QStringLiteral("Die Verbindung brach beim Speichern ab; ob der Verkauf (BON Nr. %1) "
                               "gespeichert wurde, wird geprüft, sobald der Server erreichbar ist. "
                               "Die Positionen bleiben stehen; bis dahin wird kein Verkauf "
                               "gespeichert.")
                    .arg(b.nummer));
        }
    } catch (const std::exception& e) {
        // Exceptions thrown from the handler above leave the try statement; this handler never
        // sees them.
        throw gescheitert(e);
    }
    // The TSE learns of the stored sale only after the commit has succeeded.
    if (m_ports.tse) m_ports.tse->gespeichert();
    if (modus == Fiskalmodus::Oesterreich && m_ports.signierer) b.fiskalhinweis = m_ports.signierer->hinweisAbholen();
    // Printing never throws; a failure ends up in b.druckfehler for the caller to show.
    belegDrucken(b);

    // Nothing passes silently: a part of the register that is not there is said.
    const bool belegErwartet = b.druckt() || m_e.an(QStringLiteral("cb_rtfbonerzeugen.Checked")) ||
                               m_e.an(QStringLiteral("cb_ticketdruck.Checked"));
    if (!m_ports.drucker && belegErwartet)
        m_dm.protokoll(QStringLiteral("BON Nr. %1 nicht gedruckt: kein Bondrucker eingerichtet").arg(b.nummer));
    if (kassenbuch && !m_ports.kassenbuch)
        m_dm.protokoll(QStringLiteral("BON Nr. %1 nicht im Kassenbuch: Kassenbuch nicht eingerichtet").arg(b.nummer));
    // An approval from an earlier card attempt that this sale did not use is logged before
    // nachDemSpeichern clears it.
    if (m_genehmigung && !karte)
        m_dm.protokoll(
            QStringLiteral("Kartenzahlung %1 vom %2 nicht verwendet: BON Nr. %3 mit Zahlungsart %4 gespeichert")
                .arg(m_genehmigung->betrag.text(), zeitText(m_genehmigung->zeit))
                .arg(b.nummer)
                .arg(b.zahlungsart));
    nachDemSpeichern(b, ladeOeffnen);
    return b;
}

// Writes a signed receipt with one position of the given article, quantity 1 and a zero amount,
// always as a cash sale. The signer is required up front; the register number is taken as toInt
// gives it, 0 for non-numeric text.
Beleg Abschluss::nullbelegSchreiben(const QString& artikel) {
    if (!m_ports.signierer) throw Fehler(QStringLiteral("Signierung fehlgeschlagen"));
    Beleg b;
    b.knopf = Zahlknopf::Bargeld;
    b.zahlungsart = 0;
    b.zeit = QDateTime::currentDateTime();
    b.fiskal = true;
    b.periode = m_zustand.Periode;
    b.firma = m_zustand.Firmennummer;
    b.kassa = m_e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt();
    b.kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    Lokalzeile z;
    z.artikel = artikel;
    z.menge = Menge::ausDouble(1);
    const TMwStSaetze saetze = m_e.MwStSaetzeLesen();
    if (m_ports.drucker) m_ports.drucker->vorbereiten();
    try {
        data::Transaktion t(m_dm.haupt(), QStringLiteral("Nullbeleg"));
        b.nummer = m_dm.NaechsteBarverkaufNr();
        if (b.nummer == -1) throw Fehler(Tfrm_strings::text("sm_56"));
        const QHash<QString, Artikelsteuer> steuern = steuernLesen({z});
        // The single Posten carries Geld() as its amount, so every band total is built from that
        // value and no five-cent rounding is applied.
        b.mwst = MwStAufteilen({Posten{Geld(), steuern.value(artikel).mwst}}, saetze, false);
        zeilenSchreiben(b, {z}, steuern, saetze);
        m_ports.signierer->signieren(b);
        t.commit();
    } catch (const std::exception& e) {
        const QString text = FehlerText(e);
        // The log entry is cut to 150 characters.
        m_dm.protokoll((Tfrm_strings::text("sm_14") + text).left(150));
        throw AbschlussZurueckgesetzt(Tfrm_strings::text("sm_13") + text);
    }
    b.fiskalhinweis = m_ports.signierer->hinweisAbholen();
    belegDrucken(b);
    return b;
}

// Printing runs only after the sale is stored; its failure is kept on the receipt and logged
// rather than thrown.
void Abschluss::belegDrucken(Beleg& b) {
    if (!m_ports.drucker) return;
    // The stored sale is the legal record: a printer that fails loses no sale,
    // and the receipt can be printed again from the list of receipts.
    try {
        m_ports.drucker->drucken(b);
        b.druckhinweis = m_ports.drucker->hinweisAbholen();
    } catch (const std::exception& e) {
        b.druckfehler = QStringLiteral("BON Nr. %1 ist gespeichert, wurde aber nicht gedruckt: %2\rMit \"BON "
                                       "drucken\" kann er nachgedruckt werden.")
                            .arg(b.nummer)
                            .arg(FehlerText(e));
        m_dm.protokoll(QStringLiteral("BON Nr. %1 nicht gedruckt: %2").arg(b.nummer).arg(FehlerText(e)).left(150));
    }
}

// Clears the card approval first, then tries the drawer and swallows any drawer error, ends the
// saving state, marks the sale completed and hands the band VAT amounts to the sale.
void Abschluss::nachDemSpeichern(const Beleg& b, bool ladeOeffnen) {
    m_genehmigung.reset();
    // The drawer opens for the stored sale; if it cannot, it says so, and the sale stays.
    if (ladeOeffnen && m_ports.lade) {
        try {
            m_ports.lade->oeffnen();
        } catch (...) {
        }
    }
    m_verkauf.speichernLaeuft(false);
    m_verkauf.abgeschlossen();
    m_verkauf.mwstSetzen({b.mwst.MwStA, b.mwst.MwStB, b.mwst.MwStC, b.mwst.MwStD});
}

// Streams every field of each row in a fixed order and hashes the bytes with SHA-256; any changed
// field, added row or new row order gives a different value. The hex text is plain ASCII, so
// storing it through Latin-1 in the JSON file keeps it unchanged.
QByteArray Abschluss::fingerabdruck(const QList<Lokalzeile>& zeilen) {
    QByteArray roh;
    QDataStream s(&roh, QIODevice::WriteOnly);
    for (const Lokalzeile& z : zeilen) {
        s << z.artikel << z.groessenbezeichnung << z.seriennummer << z.zusatztext1 << z.menge.wert() << z.preis.wert()
          << z.rabatt.wert() << z.einkaufspreis << z.anzahlTickets;
        for (double m : z.mengen)
            s << m;
    }
    return QCryptographicHash::hash(roh, QCryptographicHash::Sha256).toHex();
}

// The id range covers exactly the attempt's rows: ersteId 500 with 3 rows searches 500 to 502.
Abschluss::Befund Abschluss::versuchSuchen(const Versuch& v, Beleg& b) {
    // Only this attempt's rows match: number and row ids were drawn under the
    // lock, register and time are its own.
    static const QString sql = QStringLiteral(
        "select Firma, Periode_bv, BarBetrag, Zahlungsart, MWSTABetrag, MWSTBBetrag, MWSTCBetrag, MWSTDBetrag, "
        "NettoABetrag, NettoBBetrag, NettoCBetrag, NettoDBetrag from Barverkaeufe where Barverkauf_nr = ? and "
        "ID_Barverkaufspositionen between ? and ? and Kassa = ? and KassenID = ? and Erfassung = ?");
    // A server restart takes a few seconds; a longer outage is looked up at the next completion.
    const std::optional<QList<data::Zeile>> gelesen = data::nachAbbruchLesen(
        m_dm.haupt(), sql, {v.nummer, v.ersteId, v.ersteId + v.zeilen - 1, v.kassa, v.kassenId, v.zeit});
    // No answer from the server leaves the question open.
    if (!gelesen) return Befund::Offen;
    const QList<data::Zeile>& zeilen = *gelesen;
    // An answer with no rows means the commit did not happen.
    if (zeilen.isEmpty()) return Befund::Fehlt;
    // Header values are written identically on every row, so the first row is enough to rebuild
    // the receipt.
    const data::Zeile& z = zeilen.first();
    b.firma = z[0].toInt(), b.periode = z[1].toInt(), b.kassa = v.kassa, b.nummer = v.nummer;
    b.knopf = v.knopf, b.zahlungsart = z[3].toInt(), b.zeit = v.zeit, b.kassenId = v.kassenId;
    b.gesamtbetrag = Geld::ausDouble(z[2].toDouble());
    // The total is the stored BarBetrag, which already includes any five-cent rounding.
    b.mwst.Gesamt = b.gesamtbetrag;
    b.mwst.MwStA = Geld::ausDouble(z[4].toDouble()), b.mwst.MwStB = Geld::ausDouble(z[5].toDouble());
    b.mwst.MwStC = Geld::ausDouble(z[6].toDouble()), b.mwst.MwStD = Geld::ausDouble(z[7].toDouble());
    b.mwst.NettoA = Geld::ausDouble(z[8].toDouble()), b.mwst.NettoB = Geld::ausDouble(z[9].toDouble());
    b.mwst.NettoC = Geld::ausDouble(z[10].toDouble()), b.mwst.NettoD = Geld::ausDouble(z[11].toDouble());
    return Befund::Gespeichert;
}

QString Abschluss::versuchDatei() const {
    // Beside the local database: it belongs to this register and its positions.
    const QString lokal = m_dm.lokal().db().databaseName();
    // Placed in the directory of the local database file, under a fixed name.
    return QFileInfo(lokal).dir().filePath(QStringLiteral("Abschluss_ungeklaert.json"));
}

void Abschluss::versuchMerken(const Versuch& v) {
    // Marking it loaded stops speichernUngeklaert from rereading the file over this value.
    m_offen = v;
    m_offenGeladen = true;
    QJsonObject o{{QStringLiteral("Barverkauf_nr"), v.nummer},
                  {QStringLiteral("ersteId"), v.ersteId},
                  {QStringLiteral("zeilen"), v.zeilen},
                  {QStringLiteral("Kassa"), v.kassa},
                  {QStringLiteral("KassenID"), v.kassenId},
                  {QStringLiteral("Erfassung"), v.zeit.toString(Qt::ISODate)},
                  {QStringLiteral("knopf"), int(v.knopf)},
                  {QStringLiteral("ladeOeffnen"), v.ladeOeffnen},
                  {QStringLiteral("positionen"), QString::fromLatin1(v.positionen)}};
    // Survives a restart: the next start must not store the sale blindly either.
    QSaveFile f(versuchDatei());
    // A failed write is only logged; the copy in memory still blocks completions in this session.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        m_dm.protokoll(
            QStringLiteral("BON Nr. %1: ungeklärter Abschluss nicht in %2 vermerkt").arg(v.nummer).arg(versuchDatei()));
}

void Abschluss::versuchVergessen() {
    m_offen.reset();
    m_offenGeladen = true;
    // Removing a file that does not exist is harmless here.
    QFile::remove(versuchDatei());
}

// Reads the file once per session and only once the local database is open, since versuchDatei
// derives from its name. A file without a valid number or time is ignored but still counts as
// loaded.
bool Abschluss::speichernUngeklaert() {
    if (!m_offenGeladen && m_dm.lokalOffen()) {
        QFile f(versuchDatei());
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            Versuch v;
            v.nummer = o.value(QStringLiteral("Barverkauf_nr")).toInt(-1);
            v.ersteId = o.value(QStringLiteral("ersteId")).toInt(-1);
            v.zeilen = o.value(QStringLiteral("zeilen")).toInt();
            v.kassa = o.value(QStringLiteral("Kassa")).toInt();
            v.kassenId = o.value(QStringLiteral("KassenID")).toString();
            v.zeit = QDateTime::fromString(o.value(QStringLiteral("Erfassung")).toString(), Qt::ISODate);
            v.knopf = Zahlknopf(o.value(QStringLiteral("knopf")).toInt());
            v.ladeOeffnen = o.value(QStringLiteral("ladeOeffnen")).toBool();
            v.positionen = o.value(QStringLiteral("positionen")).toString().toLatin1();
            if (v.nummer >= 0 && v.zeit.isValid()) m_offen = v;
        }
        m_offenGeladen = true;
    }
    return m_offen.has_value();
}

// Returns nothing when no attempt is open or when the server shows it was never stored (the TSE
// transaction is then recorded as abandoned); refuses while the server cannot answer; returns the
// stored receipt once it is found.
std::optional<Beleg> Abschluss::offenenVersuchKlaeren() {
    if (!speichernUngeklaert()) return std::nullopt;
    const Versuch v = *m_offen;
    Beleg b;
    switch (versuchSuchen(v, b)) {
    case Befund::Offen:
        throw AbschlussAbgelehnt(QStringLiteral("Die Verbindung brach beim Speichern von BON Nr. %1 ab; ob der Verkauf "
                                                "gespeichert wurde, wird geprüft, sobald der Server erreichbar ist. "
                                                "Bis dahin wird kein Verkauf gespeichert.")
                                     .arg(v.nummer));
    case Befund::Fehlt:
        versuchVergessen();
        m_dm.protokoll(
            QStringLiteral("BON Nr. %1 nach Verbindungsabbruch nicht gespeichert vorgefunden").arg(v.nummer));
        if (m_ports.tse) m_ports.tse->verworfen(QStringLiteral("Verbindungsabbruch beim Speichern"));
        return std::nullopt;
    case Befund::Gespeichert:
        break;
    }
    versuchVergessen();
    if (m_ports.tse) m_ports.tse->gespeichert();
    m_dm.protokoll(QStringLiteral("BON Nr. %1 nach Verbindungsabbruch gespeichert vorgefunden: Verkauf abgeschlossen")
                       .arg(v.nummer));
    // The positions on screen are that sale only when nobody changed them since.
    if (!m_dm.lokalOffen() || fingerabdruck(lokaleZeilen()) != v.positionen)
        throw AbschlussAbgelehnt(QStringLiteral("BON Nr. %1 war bereits gespeichert, als die Verbindung abbrach. Die "
                                                "Positionen wurden seither geändert und bleiben stehen; bitte prüfen, "
                                                "bevor sie abgeschlossen werden.")
                                     .arg(v.nummer));
    // Finishes the found sale as a normal completion would, with the drawer choice saved at the
    // time.
    nachDemSpeichern(b, v.ladeOeffnen);
    return b;
}

// One Satz is filled once with the receipt's shared values and reused, with only the per-row
// fields overwritten for each position. Ids run consecutively from NeueBarverkaufspositionID; the
// result is the first id and the number of rows inserted.
std::pair<int, int> Abschluss::zeilenSchreiben(const Beleg& b, const QList<Lokalzeile>& zeilen,
                                               const QHash<QString, Artikelsteuer>& steuern,
                                               const TMwStSaetze& saetze) {
    const Spalten& sp = spalten();
    const bool nullpreise = m_e.an(QStringLiteral("cb_nullpreise.Checked"));
    // Formatted once for all rows of the receipt.
    const data::SqlDialect& d = m_dm.dialekt();
    // Erfassung gets the receipt time and Tagesabrechnung the null time, each formatted by the SQL
    // dialect once.
    const QVariant erfassung = d.zeit(b.zeit), offen = d.zeit(data::Nullzeit());
    const double betrag = b.gesamtbetrag.alsDouble();
    int id = m_dm.NeueBarverkaufspositionID();
    const int erste = id;
    int position = 0;
    data::Satz s(data::BarverkaufSchema());
    // Values that are the same on every row of the receipt.
    s.setzen(sp.firma, b.firma), s.setzen(sp.periode, b.periode), s.setzen(sp.nummer, b.nummer);
    s.setzen(sp.filiale, 0), s.setzen(sp.kassa, b.kassa), s.setzen(sp.angestellte, QString());
    s.setzen(sp.erfassung, erfassung), s.setzen(sp.kunde, 0), s.setzen(sp.status, 0);
    data::BenutzerStempeln(s, QString(), QDateTime::currentDateTime());
    s.setzen(u"Benutzerdatum", d.zeit(QDateTime::currentDateTime())); // formatted once, not per row
    s.setzen(sp.tagesabrechnung, offen);
    s.setzen(sp.barBetrag, betrag), s.setzen(sp.zahlungsart, b.zahlungsart);
    // Barbetrag2 carries the full amount only for payment code 0, otherwise 0.
    s.setzen(sp.barbetrag2, b.zahlungsart == 0 ? betrag : 0.0), s.setzen(sp.zahlungsart2, 0);
    s.setzen(sp.kundeBruttoNetto, 0);
    for (int i = 0; i < 4; ++i) {
        s.setzen(sp.mwst[i], b.mwst.mwst(i).alsDouble());
        s.setzen(sp.netto[i], b.mwst.netto(i).alsDouble());
    }
    // These columns are set to -1 on every row of the receipt.
    s.setzen(sp.kartenBelegNr, -1), s.setzen(sp.angNr, -1), s.setzen(sp.periodeAu, -1), s.setzen(sp.auftragNr, -1);
    s.setzen(sp.ausserhausMwSt, -1), s.setzen(sp.kassenId, b.kassenId);

    for (const Lokalzeile& z : zeilen) {
        ++position; // rows without an article leave a gap
        // Rows A, blank, B are stored as positions 1 and 3 with ids 500 and 501.
        if (z.artikel.trimmed().isEmpty()) continue;
        const Artikelsteuer st = steuern.value(z.artikel);
        if (!st.gefunden) throw Fehler(Tfrm_strings::text("sm_57") + z.artikel);
        if (nullpreise && z.preis.istNull())
            throw Fehler(QStringLiteral("Eine Position mit Preis 0 ist vorhanden!Abrechnung nicht möglich!"));
        // A category outside 1 to 4 stores a rate of 0.
        const double satz = (st.mwst >= 1 && st.mwst <= 4) ? saetze.satz(st.mwst).alsDouble() : 0.0;
        s.setzen(sp.id, id++), s.setzen(sp.position, position), s.setzen(sp.artikel, z.artikel);
        s.setzen(sp.menge, z.menge.alsDouble()), s.setzen(sp.preis, z.preis.alsDouble());
        s.setzen(sp.rabatt, z.rabatt.alsDouble()), s.setzen(sp.einkaufspreis, z.einkaufspreis);
        s.setzen(sp.groessenbezeichnung, z.groessenbezeichnung), s.setzen(sp.seriennummer, z.seriennummer);
        s.setzen(sp.anzahlTickets, z.anzahlTickets), s.setzen(sp.zusatztext1, z.zusatztext1);
        s.setzen(sp.artikelMwSt, satz), s.setzen(sp.mwstProzent, satz);
        s.setzen(sp.nichtSteuerpflichtig, st.nichtSteuerpflichtig ? 1 : 0);
        for (int i = 0; i < 30; ++i)
            s.setzen(sp.mengen[i], z.mengen[i]);
        m_dm.haupt().einfuegen(s);
    }
    // Counts only inserted rows, so blank rows do not widen the id range versuchSuchen searches.
    return {erste, id - erste};
}

} // namespace kasse

/*
 * Cancels a receipt by writing a counter-receipt, and changes a receipt's payment method by
 * writing a cancellation and then a replacement. Both paths first read the fiscal mode and check
 * the card. Then, inside one database transaction, they copy the receipt's rows under a new
 * number, pass the resulting Beleg to the cash book, signer and TSE ports, and commit. Any failure
 * rolls back and ends in zurueckgesetzt, which rethrows it with the TSE's abandon note added.
 * After the commit the TSE is told the data are stored. stornieren prints its archive copy inside
 * the transaction. zahlungsartWechseln prints both receipts after the commit and only reports
 * print failures.
 */
#include "closing/Storno.h"

#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "closing/Bondruck.h"
#include "data/Satz.h"
#include "data/SqlDialect.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"
#include "register/Abschluss.h"
#include "register/Fiskalzustand.h"

#include <array>

using namespace basis;

namespace closing {

namespace {

// Columns of a sale row a cancellation negates and the ones it writes anew, looked up once.
struct Spalten {
    // The 41 columns whose sign a cancellation flips: Menge, BarBetrag, Barbetrag2, Menge1 to
    // Menge30, and the tax and net amounts of bands A to D.
    QList<int> negiert;
    int id, nummer, erfassung, hinweis, zahlungsart, barBetrag, barbetrag2, kassa, kassenId;
    std::array<int, 4> mwst, netto;
    // The fiscal data belong to the cancelled receipt, not to its counterpart.
    QList<int> signaturtexte;
    int umsatzzaehler, hashTransactionItems, sig;

    // Each column index is resolved by name through the Barverkauf schema's pflicht.
    Spalten() {
        const data::Tabellenschema& s = data::BarverkaufSchema();
        auto p = [&s](const QString& n) { return s.pflicht(n); };
        for (const char* n : {"Menge", "BarBetrag", "Barbetrag2"})
            negiert << p(QLatin1String(n));
        for (int i = 1; i <= 30; ++i)
            negiert << p(QStringLiteral("Menge%1").arg(i));
        // The bands A to D give the names MWSTABetrag … MWSTDBetrag and NettoABetrag …
        // NettoDBetrag.
        const char* baender = "ABCD";
        for (int i = 0; i < 4; ++i) {
            mwst[i] = p(QStringLiteral("MWST%1Betrag").arg(QLatin1Char(baender[i])));
            netto[i] = p(QStringLiteral("Netto%1Betrag").arg(QLatin1Char(baender[i])));
            negiert << mwst[i] << netto[i];
        }
        id = p(QStringLiteral("ID_Barverkaufspositionen")), nummer = p(QStringLiteral("Barverkauf_nr"));
        erfassung = p(QStringLiteral("Erfassung")), hinweis = p(QStringLiteral("Hinweis"));
        zahlungsart = p(QStringLiteral("Zahlungsart")), barBetrag = p(QStringLiteral("BarBetrag"));
        barbetrag2 = p(QStringLiteral("Barbetrag2"));
        kassa = p(QStringLiteral("Kassa")), kassenId = p(QStringLiteral("KassenID"));
        for (const char* n : {"Signaturzertifikat", "Zertifizierungsstellen", "JWSSignatur", "JWSString", "Zertifikat"})
            signaturtexte << p(QLatin1String(n));
        umsatzzaehler = p(QStringLiteral("Umsatzzaehler"));
        hashTransactionItems = p(QStringLiteral("hashTransactionItems")), sig = p(QStringLiteral("sig"));
    }
};

// Built once, on first use, and shared by every later call.
const Spalten& spalten() {
    static const Spalten s;
    return s;
}

Geld geld(const QVariant& v) {
    return Geld::ausDouble(v.toDouble());
}

// Drops the milliseconds, so the stored time and everything derived from it has whole seconds,
// e.g. 12:00:05.731 becomes 12:00:05.
QDateTime aufSekunden(const QDateTime& t) {
    return t.addMSecs(-t.time().msec());
}

// "\r" breaks the line in the message shown to the user.
QString bereitsStorniert(int nummer, int storno) {
    return QStringLiteral("BON Nr. %1 ist bereits storniert (Storno BON Nr. %2)!\rEin BON kann nur einmal "
                          "storniert werden.")
        .arg(nummer)
        .arg(storno);
}

} // namespace

Storno::Storno(data::Tdm_datenbank& dm, const Einstellungen& e, const kasse::Fiskalzustand& fiskal,
               const kasse::Abschluss& abschluss, Bondruck& bondruck)
    : m_dm(dm), m_e(e), m_fiskal(fiskal), m_abschluss(abschluss), m_bondruck(bondruck) {}

// The note that marks every row of a cancellation: a catalogue text followed by the cancelled
// number. stornoVon searches for exactly this text.
QString Storno::Hinweis(int nummer) {
    return Tfrm_strings::text("sko_3") + QString::number(nummer);
}

int Storno::stornoVon(int firma, int periode, int nummer) {
    // A cancellation is always numbered after the receipt it cancels: the
    // number index bounds the search to the receipts that came later.
    const QVariant v = m_dm.haupt().wert(
        QStringLiteral("select min(Barverkauf_nr) from Barverkaeufe where Barverkauf_nr > ? and Periode_bv = ? and "
                       "Firma = ? and Hinweis = ?"),
        {nummer, periode, firma, Hinweis(nummer)});
    // -1 when no later receipt in the same firm and period carries the cancellation note.
    return v.isNull() ? -1 : v.toInt();
}

// Refuses only in Austrian mode, when the device is not ready and its status is not Gestoert. The
// refusal is logged before it is thrown.
void Storno::kartePruefen(kasse::Fiskalmodus modus) {
    // A card that failed while the register runs stops no cancellation: it carries the outage mark.
    if (modus != kasse::Fiskalmodus::Oesterreich || m_fiskal.bereit() ||
        m_fiskal.status() == kasse::Geraetestatus::Gestoert)
        return;
    const QString text = QStringLiteral("Fehlerhafter Kartenleser oder Karte!");
    m_dm.protokoll(text);
    throw StornoAbgelehnt(text);
}

// Checks in advance, without writing: the fiscal mode can be read, the card passes, the receipt
// exists with Status 0, and it has not been cancelled yet. A failure to read the mode is logged
// and turned into a refusal.
void Storno::pruefen(int firma, int periode, int nummer) {
    kasse::Fiskalmodus modus = kasse::Fiskalmodus::Keiner;
    try {
        modus = kasse::FiskalmodusLesen(m_e);
    } catch (const Fehler& f) {
        m_dm.protokoll(f.text());
        throw StornoAbgelehnt(f.text());
    }
    kartePruefen(modus);
    if (!m_dm.haupt()
             .wert(QStringLiteral("select count(*) from Barverkaeufe where Barverkauf_nr = ? and Periode_bv = ? and "
                                  "Firma = ? and Status = 0"),
                   {nummer, periode, firma})
             .toInt())
        throw StornoAbgelehnt(Tfrm_strings::text("sm_58"));
    if (const int storno = stornoVon(firma, periode, nummer); storno >= 0)
        throw StornoAbgelehnt(bereitsStorniert(nummer, storno));
}

QString Storno::ErsatzHinweis(int nummer) {
    return QStringLiteral("Zahlungsart geändert, ersetzt Barverkauf Nr. ") + QString::number(nummer);
}

kasse::Beleg Storno::zeilenSchreiben(int firma, int periode, int nummer, const QDateTime& zeit,
                                     kasse::Fiskalmodus modus, int zahlungsart) {
    // A negative payment method means a cancellation. Any other value writes a replacement with
    // that payment method.
    const bool ersatz = zahlungsart >= 0;
    const Spalten& sp = spalten();
    // Ordered by row ID, so the copies keep the original order and take ascending new IDs.
    const QList<data::Zeile> zeilen = m_dm.haupt().lesen(
        QStringLiteral("select * from Barverkaeufe where Barverkauf_nr = ? and Periode_bv = ? and Firma = ? and "
                       "Status = 0 order by ID_Barverkaufspositionen"),
        {nummer, periode, firma});
    if (zeilen.isEmpty()) throw StornoAbgelehnt(Tfrm_strings::text("sm_58"));
    // Inside the write lock: two registers cannot both cancel the same receipt.
    if (const int storno = stornoVon(firma, periode, nummer); !ersatz && storno >= 0)
        throw StornoAbgelehnt(bereitsStorniert(nummer, storno));

    kasse::Beleg b;
    b.storno = !ersatz;
    b.ersatz = ersatz;
    b.firma = firma, b.periode = periode, b.zeit = zeit;
    // -1 means no new receipt number could be drawn.
    b.nummer = m_dm.NaechsteBarverkaufNr();
    if (b.nummer == -1) throw Fehler(Tfrm_strings::text("sm_59"));
    // The chain the receipt joins is the one the register signs in now.
    b.kassenId = QStringLiteral("1");
    // In Austrian or German mode, the register ID comes from that mode's setting. Otherwise it
    // stays "1".
    if (modus == kasse::Fiskalmodus::Oesterreich) b.kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    if (modus == kasse::Fiskalmodus::Deutschland) b.kassenId = m_e.text(QStringLiteral("ed_kassenID2.Text")).trimmed();

    // The time is converted once, for the database dialect, and written to every row.
    const QVariant erfassung = m_dm.dialekt().zeit(zeit);
    const QString hinweis = ersatz ? ErsatzHinweis(nummer) : Hinweis(nummer);
    // New rows get consecutive IDs, starting from the first free one.
    int id = m_dm.NeueBarverkaufspositionID();
    for (const data::Zeile& z : zeilen) {
        data::Satz s = data::Satz::aus(data::BarverkaufSchema(), z);
        if (ersatz) {
            s.setzen(sp.zahlungsart, zahlungsart);
            // Barbetrag2 carries the whole amount only for payment method 0. E.g. BarBetrag 12.50
            // changed to method 0 gives Barbetrag2 12.50, and changed to method 2 gives 0.
            s.setzen(sp.barbetrag2, zahlungsart == 0 ? s.wert(sp.barBetrag).toDouble() : 0.0);
        } else {
            // Null values stay null. Others change sign, e.g. Menge 3 becomes -3.
            for (int spalte : sp.negiert) {
                const QVariant& w = s.wert(spalte);
                if (!w.isNull()) s.setzen(spalte, -w.toDouble());
            }
        }
        s.setzen(sp.id, id++);
        s.setzen(sp.nummer, b.nummer);
        s.setzen(sp.erfassung, erfassung);
        s.setzen(sp.hinweis, hinweis);
        // The signature text columns are overwritten with "A", and the counter, hash and signature
        // are cleared, so the copy carries none of the original's signature data into the fiscal
        // steps.
        for (int spalte : sp.signaturtexte)
            s.setzen(spalte, QStringLiteral("A"));
        s.setzen(sp.umsatzzaehler, 0);
        s.setzen(sp.hashTransactionItems, QString());
        s.setzen(sp.sig, QString());
        s.setzen(sp.kassenId, b.kassenId);
        // Stamped with an empty user name and the current time.
        data::BenutzerStempeln(s, QString(), QDateTime::currentDateTime());
        m_dm.haupt().einfuegen(s);

        // The steps take the receipt's totals from its last row, as stored.
        b.kassa = s.wert(sp.kassa).toInt();
        b.zahlungsart = s.wert(sp.zahlungsart).toInt();
        // For a cancellation these amounts are already negated, e.g. an original BarBetrag of
        // 12.50 gives a total of -12.50.
        b.gesamtbetrag = geld(s.wert(sp.barBetrag));
        b.mwst.Gesamt = b.gesamtbetrag;
        b.mwst.MwStA = geld(s.wert(sp.mwst[0])), b.mwst.MwStB = geld(s.wert(sp.mwst[1]));
        b.mwst.MwStC = geld(s.wert(sp.mwst[2])), b.mwst.MwStD = geld(s.wert(sp.mwst[3]));
        b.mwst.NettoA = geld(s.wert(sp.netto[0])), b.mwst.NettoB = geld(s.wert(sp.netto[1]));
        b.mwst.NettoC = geld(s.wert(sp.netto[2])), b.mwst.NettoD = geld(s.wert(sp.netto[3]));
    }
    return b;
}

// The same mode and card check that pruefen starts with. The mode it returns decides the fiscal
// steps.
kasse::Fiskalmodus Storno::modusPruefen() {
    kasse::Fiskalmodus modus = kasse::Fiskalmodus::Keiner;
    try {
        modus = kasse::FiskalmodusLesen(m_e);
    } catch (const Fehler& f) {
        m_dm.protokoll(f.text());
        throw StornoAbgelehnt(f.text());
    }
    kartePruefen(modus);
    return modus;
}

// Runs the cash book, then the Austrian signature, then the German TSE. A switched-on cash book
// without its port, or Austrian mode without a signer, throws and so rolls the whole transaction
// back.
void Storno::fiskalisieren(const kasse::Beleg& b, kasse::Fiskalmodus modus) {
    const kasse::Abschlussports& p = m_abschluss.ports();
    if (m_e.an(QStringLiteral("sw_kassenbuch.StateOn"))) {
        if (!p.kassenbuch) throw Fehler(QStringLiteral("Kassenbuch nicht eingerichtet"));
        p.kassenbuch->buchen(b);
    }
    if (modus == kasse::Fiskalmodus::Oesterreich) {
        if (!p.signierer) throw Fehler(QStringLiteral("Signierung fehlgeschlagen"));
        p.signierer->signieren(b);
    }
    // Without a ready TSE the cancellation is stored without its data, as the register always did.
    if (modus == kasse::Fiskalmodus::Deutschland && m_fiskal.bereit() && p.tse) p.tse->abschliessen(b);
}

kasse::Beleg Storno::stornieren(int firma, int periode, int nummer, const QDateTime& zeitpunkt) {
    const QDateTime zeit = aufSekunden(zeitpunkt);
    const kasse::Fiskalmodus modus = modusPruefen();

    // The archive copy's layout is read before the database is locked.
    const bool archiv = m_e.an(QStringLiteral("cb_rtfbonerzeugen.Checked"));
    const QString drucker = m_e.text(QStringLiteral("cb_drucker.Text"));
    // Prepared before the transaction, so the layout is not read while the database is locked.
    if (archiv) m_bondruck.vorbereiten(drucker, false);
    // Discards the print preparation on every way out of stornieren, including a throw.
    struct Verwerfen {
        Bondruck& d;
        ~Verwerfen() { d.vorbereitungVerwerfen(); }
    } verwerfen{m_bondruck};

    kasse::Beleg b;
    try {
        // Rows, fiscal steps and archive copy all run in this one transaction. An exception leaves
        // it without commit.
        data::Transaktion t(m_dm.haupt(), QStringLiteral("Storno"));
        b = zeilenSchreiben(firma, periode, nummer, zeit, modus);
        fiskalisieren(b, modus);
        // If the archive copy cannot be printed, the error is thrown inside the transaction, so
        // the cancellation is not stored either.
        if (archiv &&
            !m_bondruck.BonDrucken(firma, periode, b.nummer, drucker, m_e.text(QStringLiteral("cb_papier.Text")),
                                   m_e.text(QStringLiteral("cb_zufuhr.Text")), 1, false, false, false, true))
            throw Fehler(Tfrm_strings::text("sm_58"));
        t.commit();
    } catch (const std::exception& e) {
        // zurueckgesetzt always throws, so b is returned only after a commit.
        zurueckgesetzt(e, Tfrm_strings::text("sm_17"));
    }
    // Runs only after a successful commit: the TSE is told that the signed data are now stored.
    if (const kasse::Abschlussports& p = m_abschluss.ports(); p.tse) p.tse->gespeichert();
    return b;
}

void Storno::zurueckgesetzt(const std::exception& e, const QString& protokoll) {
    // A refusal keeps its type and gains only the TSE note. Other errors are logged with the given
    // prefix and rethrown as StornoZurueckgesetzt.
    if (const auto* a = dynamic_cast<const StornoAbgelehnt*>(&e)) throw StornoAbgelehnt(a->text() + tseVerworfen(a->text()));
    const QString text = FehlerText(e);
    const QString zusatz = tseVerworfen(text);
    // Logged after the rollback, so the entry itself stays.
    m_dm.protokoll(protokoll + text);
    throw StornoZurueckgesetzt(Tfrm_strings::text("sm_13") + text + zusatz);
}

Storno::Zahlungsartwechsel Storno::zahlungsartWechseln(int firma, int periode, int nummer, int zahlungsart,
                                                      const QDateTime& zeitpunkt) {
    // Payment methods 0 to 5 are accepted; any other value is refused before any check or write.
    if (zahlungsart < 0 || zahlungsart > 5) throw StornoAbgelehnt(Tfrm_strings::text("sm_40"));
    const QDateTime zeit = aufSekunden(zeitpunkt);
    const kasse::Fiskalmodus modus = modusPruefen();
    // Two signed receipts with the device away would leave the change unsigned: refused before anything is stored.
    if (modus == kasse::Fiskalmodus::Deutschland && (!m_fiskal.bereit() || !m_abschluss.ports().tse))
        throw StornoAbgelehnt(QStringLiteral("Zahlungsart kann nicht geändert werden: TSE nicht bereit!"));
    Zahlungsartwechsel w;
    try {
        data::Transaktion t(m_dm.haupt(), QStringLiteral("Zahlungsart"));
        // The cancellation is written first. The replacement after it therefore passes the
        // duplicate check only because of the ersatz exception in zeilenSchreiben.
        w.storno = zeilenSchreiben(firma, periode, nummer, zeit, modus);
        fiskalisieren(w.storno, modus);
        // Each signed step is settled before the next one signs.
        w.ersatz = zeilenSchreiben(firma, periode, nummer, zeit, modus, zahlungsart);
        fiskalisieren(w.ersatz, modus);
        t.commit();
    } catch (const std::exception& e) {
        zurueckgesetzt(e, QStringLiteral("Fehler Zahlungsartänderung: "));
    }
    if (const kasse::Abschlussports& p = m_abschluss.ports(); p.tse) p.tse->gespeichert();
    // The log names the old receipt and both new numbers.
    m_dm.protokoll(QStringLiteral("Zahlungsart BON Nr. %1 geändert: Storno BON Nr. %2, neuer BON Nr. %3")
                       .arg(nummer)
                       .arg(w.storno.nummer)
                       .arg(w.ersatz.nummer));
    // The stored receipts are the record; a printer that fails loses neither.
    QStringList fehler;
    // Each receipt is printed on its own. A failure is collected as "BON Nr. n: text" and does not
    // stop the other print.
    for (const kasse::Beleg* b : {&w.storno, &w.ersatz}) {
        Bonauftrag a;
        a.firma = firma, a.periode = periode, a.nummer = b->nummer;
        a.drucker = m_e.text(QStringLiteral("cb_drucker.Text"));
        a.papier = m_e.text(QStringLiteral("cb_papier.Text"));
        a.zufuhr = m_e.text(QStringLiteral("cb_zufuhr.Text"));
        a.rtfArchiv = m_e.an(QStringLiteral("cb_rtfbonerzeugen.Checked"));
        try {
            m_bondruck.ausgeben(a);
        } catch (const std::exception& e) {
            fehler << QStringLiteral("BON Nr. %1: %2").arg(b->nummer).arg(FehlerText(e));
        }
    }
    if (!fehler.isEmpty()) {
        w.druckfehler = QStringLiteral("Die Zahlungsart ist geändert, gedruckt wurde nicht:\r") +
                        fehler.join(QLatin1Char('\r'));
        // Only the first 150 characters go into the log; the caller still gets the full text.
        m_dm.protokoll(w.druckfehler.left(150));
    }
    return w;
}

QString Storno::tseVerworfen(const QString& grund) {
    const kasse::Abschlussports& p = m_abschluss.ports();
    // Signed by the TSE before the rollback: recorded as abandoned, outside it.
    const QString zusatz = p.tse ? p.tse->verworfen(grund) : QString();
    // A non-empty note starts with "\r", so it can be appended straight to a message. Without a
    // TSE port the note is empty.
    return zusatz.isEmpty() ? zusatz : QLatin1Char('\r') + zusatz;
}

} // namespace closing

/*
 * Handles the zero receipts (start, month, year, closing, new) and the service that signs old
 * receipts into the chain afterwards. `erstellen` makes sure the special article exists, then puts
 * it into a fresh sale. It sets the start flag and the after-signing hook on the shared
 * `Signierer` and completes the sale as a cash payment through the `abschliessen` callback. The
 * hook writes the hand-over files for the start and year receipts into the data folder's
 * "Sicherungen" folder, inside the receipt's transaction. `fuellen` signs the unsigned rows after
 * a given row id one receipt at a time, using the same request layout as `Signierer::signieren`.
 */
#include "fiscal/rksv/Sonderbelege.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"
#include "fiscal/rksv/Belegsignatur.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Signierer.h"
#include "maintenance/Kabinett.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using basis::Fehler;

namespace rksv {

namespace {

// The same refusal text `Signierer::signieren` throws when a receipt has nothing to chain to.
const char* const kKeinVorheriger = "Keinen vorherigen Beleg für Verknüpfung gefunden!\rEventuell Startbeleg "
                                    "falls nicht vorhanden erstellen!";

// The target folder is created first. The old file is removed because `QFile::copy` does not
// overwrite an existing file, so a second start or year receipt replaces the earlier image.
void kopieren(const QString& von, const QString& nach) {
    QDir().mkpath(QFileInfo(nach).absolutePath());
    QFile::remove(nach);
    if (!QFile::copy(von, nach))
        throw Fehler(QStringLiteral("Datei kann nicht geschrieben werden: ") +
                     QDir::toNativeSeparators(nach));
}

} // namespace

const QList<Nullbeleg>& Nullbelege() {
    // Built once at the first call and shared. Each entry's `wert` is the kind `erstellen`,
    // `artikelSicherstellen` and `frage` look up, and its article text is the article number the
    // zero receipt sells.
    static const QList<Nullbeleg> liste{
        {Nullbelegart::Start, "Startbeleg", "STARTBELEG", "für Kassenstart", "Startbeleg",
         "bei der ersten Verwendung einer Karte oder wenn Karte eine zeit lang nicht benutzt wurde",
         "Wirklich einen Startbeleg erstellen?"},
        {Nullbelegart::Monat, "Monatsbeleg", "MONATSBELEG", "für Monatsumsatz", "MONATSBELEG",
         "am Ende des Monats um den Monatsumsatz festzuhalten", "Wirklich einen Monatsbeleg erstellen?"},
        {Nullbelegart::Jahr, "Jahresbeleg", "JAHRESBELEG", "für Jahresumsatz", "JAHRESBELEG",
         "am Ende des Jahres um den Umsatz des Jahres festzuhalten", "Wirklich einen Jahresbeleg erstellen?"},
        {Nullbelegart::Schluss, "Schlussbeleg", "SCHLUSSBELEG", "für Schlussumsatz", "SCHLUSSBELEG",
         "wenn Kasse ausser Betrieb genommen wird", "Wirklich einen Schlussbeleg erstellen?"},
        {Nullbelegart::Neu, "Neubeleg", "NEUBELEG", "für Wiederinbetriebnahme", "NEUBELEG",
         "nach der Wiederinbetriebnahme einer beschädigten Sicherheitseinrichtung",
         "Wirklich einen Neubeleg erstellen?"},
    };
    return liste;
}

Sonderbelege::Sonderbelege(data::Tdm_datenbank& dm, basis::Einstellungen& e, kasse::Verkauf& verkauf,
                           kasse::Fiskalzustand& fiskal, Kartenprogramm& programm, const Kartenleser& karte,
                           Signierer& signierer, const QString& datenordner,
                           std::function<kasse::Beleg(kasse::Zahlknopf)> abschliessen)
    : m_dm(dm), m_e(e), m_verkauf(verkauf), m_fiskal(fiskal), m_programm(programm), m_karte(karte),
      m_signierer(signierer), m_datenordner(datenordner), m_abschliessen(std::move(abschliessen)) {}

QString Sonderbelege::sicherungsordner() const {
    return QDir::toNativeSeparators(QDir(m_datenordner).filePath(QStringLiteral("Sicherungen")) +
                                    QLatin1Char('/'));
}

void Sonderbelege::kassenIdPruefen() {
    const QString id = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    // An empty id is refused first. Otherwise any space or underscore refuses it: "Kasse 1" gets
    // the second message.
    const QString fehler =
        id.isEmpty() ? QStringLiteral("Bitte zuerst eine Kassen ID bei den Einstellungen hinterlegen!")
        : id.contains(QLatin1Char(' ')) || id.contains(QLatin1Char('_'))
            ? QStringLiteral("Die Kassen ID darf keine Leerzeichen und keine Unterstriche enthalten!")
            : QString();
    // The id is part of every signed receipt: fixed from the first special receipt on.
    m_e.setzen(QStringLiteral("ed_kassenID.Enabled"), !fehler.isEmpty());
    if (!fehler.isEmpty()) throw Fehler(fehler);
}

kasse::Beleg Sonderbelege::erstellen(int art) {
    const Nullbeleg* n = nullptr;
    // The loop does not stop at a match, so the last entry with this `wert` is used; a `wert` not
    // in the list throws below.
    for (const Nullbeleg& x : Nullbelege())
        if (x.wert == art) n = &x;
    if (!n) throw Fehler(QStringLiteral("Unbekannte Art des Nullbelegs: %1").arg(art));

    const QString kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    // A start receipt is refused once the id already has any signed receipt, start or other.
    if (art == Nullbelegart::Start && VorherigenBelegLesen(m_dm.haupt(), kassenId).signiert())
        throw Fehler(QStringLiteral("Es wurde bereits ein Startbeleg angelegt!"));

    artikelSicherstellen(art);
    const data::TArtikelDaten artikel = m_dm.ArtikelDatenLesen(QString::fromUtf8(n->artikel));
    // Checked after the article is ensured, which writes to the main database, and before the sale
    // is touched; the refusal text comes from string "sm_8".
    if (!m_dm.lokalOffen()) throw Fehler(basis::Tfrm_strings::text("sm_8"));

    m_verkauf.NeuerVerkauf();
    kasse::TArtikelDatenX x;
    x.Artikel = artikel.Artikel;
    x.Name = artikel.Name_AR;
    x.Einheit = artikel.Einheit;
    m_verkauf.ArtikelHinzufuegen(x);

    // The flags live exactly as long as this one receipt, whatever its outcome.
    struct Flags {
        Sonderbelege& s;
        // Runs on return and on any exception from the completion, so neither the start flag nor
        // the hook carries over to the next ordinary sale.
        ~Flags() {
            s.m_fiskal.startbelegSetzen(false);
            s.m_signierer.nachSignieren = nullptr;
        }
    } flags{*this};
    if (art == Nullbelegart::Start) {
        m_fiskal.startbelegSetzen(true);
        // The hook runs inside the receipt's transaction, so a failed image or hand-over file
        // rolls the start receipt back.
        m_signierer.nachSignieren = [this](const kasse::Beleg&, const TSignJWS& s) {
            uebergabeStartbeleg(s.JWS);
        };
    } else if (art == Nullbelegart::Jahr) {
        m_signierer.nachSignieren = [this](const kasse::Beleg&, const TSignJWS& s) {
            uebergabeJahresbeleg(s.JWS);
        };
    }
    // Zero receipts are completed with the cash button; the caller gets the finished receipt.
    return m_abschliessen(kasse::Zahlknopf::Bargeld);
}

void Sonderbelege::artikelSicherstellen(int art) {
    const Nullbeleg* n = nullptr;
    for (const Nullbeleg& x : Nullbelege())
        if (x.wert == art) n = &x;
    if (!n) throw Fehler(QStringLiteral("Unbekannte Art des Nullbelegs: %1").arg(art));
    const QString nummer = QString::fromUtf8(n->artikel);
    // A cheap look outside the lock first; the transaction is opened only when the article seems
    // to be missing.
    if (!m_dm.ArtikelDatenLesen(nummer).gefunden) {
        // Another register of the shop may add it at the same moment: looked at again inside the lock.
        data::Transaktion t(m_dm.haupt(), QStringLiteral("Nullbeleg-Artikel"));
        if (!m_dm.ArtikelDatenLesen(nummer).gefunden)
            m_dm.haupt().ausfuehren(
                QStringLiteral("insert into Artikelstamm (Artikel, Name_AR, Suchbegriff) values (?, ?, ?)"),
                {nummer, QString::fromUtf8(n->name), QString::fromUtf8(n->suchbegriff)});
        t.commit();
    }
    // Read once more after the commit: an article that is still not found aborts before any sale
    // is started.
    if (!m_dm.ArtikelDatenLesen(nummer).gefunden)
        throw Fehler(QStringLiteral("Artikel für %1 nicht gefunden!").arg(QString::fromUtf8(n->wahl)));
}

QString Sonderbelege::frage(int art) const {
    for (const Nullbeleg& n : Nullbelege()) {
        if (n.wert != art) continue;
        // Every kind but the closing receipt gets its own question. The closing one is prefixed
        // with the warning naming the current register id. An unknown kind returns empty.
        if (art != Nullbelegart::Schluss) return QString::fromUtf8(n.frage);
        return QStringLiteral("Der Schlussbeleg nimmt die Kasse %1 endgültig außer Betrieb: danach kann unter "
                              "dieser Kassen ID kein Beleg mehr erstellt werden, und die Kasse ist in FinanzOnline "
                              "abzumelden.\r\r")
                   .arg(m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed()) +
               QString::fromUtf8(n.frage);
    }
    return {};
}

QString Sonderbelege::fertigmeldung(int art) const {
    switch (art) {
    case Nullbelegart::Start:
        return QStringLiteral("Startbeleg wurde erstellt!\r\rIm Ordner ") + sicherungsordner() +
               QStringLiteral(
                   "\rfinden Sie die Datei Fuer_Steuerberater.cab\rDiese einfach dem Steuerberater mailen.");
    case Nullbelegart::Monat:
        return QStringLiteral("Monatsbeleg wurde erstellt.");
    case Nullbelegart::Jahr:
        return QStringLiteral("Jahresbeleg wurde erstellt!\r\rIm Ordner ") + sicherungsordner() +
               QStringLiteral(
                   "\rfinden Sie die Datei JahresbelegDatumUhrzeit.bmp\rDiese einfach dem Steuerberater "
                   "mailen.");
    case Nullbelegart::Schluss:
        return QStringLiteral("Schlussbeleg wurde erstellt.");
    case Nullbelegart::Neu:
        return QStringLiteral("Neubeleg wurde erstellt.");
    }
    return {};
}

void Sonderbelege::uebergabeStartbeleg(const QString& jws) {
    const QString bild =
        QrCodeBildErzeugenRksv(m_programm, jws, m_e.zahl(QStringLiteral("tb_qrcode.Position")));
    // The QR image is made from the signed JWS at the slider's size and copied as
    // "Startbeleg.bmp", which `uebergabeSchreiben` then puts into the cabinet file.
    kopieren(bild, QDir(QDir(m_datenordner).filePath(QStringLiteral("Sicherungen"))).filePath(
                       QStringLiteral("Startbeleg.bmp")));
    uebergabeSchreiben();
}

void Sonderbelege::uebergabeSchreiben() {
    const QString ordner = QDir(m_datenordner).filePath(QStringLiteral("Sicherungen"));
    QDir().mkpath(ordner);
    const QString start = QDir(ordner).filePath(QStringLiteral("Startbeleg.bmp"));

    // What the registration in FinanzOnline asks for, the serial as the receipts carry it.
    auto wert = [this](const char* k) { return m_e.text(QLatin1String(k)).trimmed(); };
    const QString aes = wert("ed_benutzerschluessel.Text");
    const QString text = QDir(ordner).filePath(QStringLiteral("Fuer_Steuerberater.txt"));
    const QStringList zeilen{
        QStringLiteral("Kassen ID: ") + wert("ed_kassenID.Text"),
        QStringLiteral("Seriennummer: ") + wert("ed_zertifikatseriennummer.Text"),
        QStringLiteral("AES: ") + aes,
        QStringLiteral("Seriennummer hex (wie auf den Belegen): ") +
            SeriennummerFuerBeleg(wert("ed_zertifikatseriennummerhex.Text")),
        QStringLiteral("ZDA: ") + wert("ed_zda.Text"),
        QStringLiteral("Zertifikat gültig bis: ") + m_karte.gueltigBis(),
        QStringLiteral("AES Prüfwert: ") + AesPruefwert(aes),
    };
    QSaveFile datei(text);
    // Lines end with CR LF, the last one included.
    const QByteArray inhalt = (zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // It holds the AES key: the owner's alone until it is mailed.
    if (!datei.open(QIODevice::WriteOnly) || !datei.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        datei.write(inhalt) < 0 || !datei.commit())
        throw Fehler(QStringLiteral("Datei kann nicht geschrieben werden: ") +
                     QDir::toNativeSeparators(text));

    QList<maintenance::KabinettMitglied> eintraege;
    // The image is included only when present, so the cabinet can hold the text file alone; the
    // text file is always in it.
    if (QFile::exists(start)) eintraege.append({QStringLiteral("Startbeleg.bmp"), start});
    eintraege.append({QStringLiteral("Fuer_Steuerberater.txt"), text});
    maintenance::kabinettSchreiben(QDir(ordner).filePath(QStringLiteral("Fuer_Steuerberater.cab")), eintraege);
}

void Sonderbelege::uebergabeJahresbeleg(const QString& jws) {
    const QString bild =
        QrCodeBildErzeugenRksv(m_programm, jws, m_e.zahl(QStringLiteral("tb_qrcode.Position")));
    // The stamp is the current day, month, year, hour and minute, so each year receipt keeps its
    // own image; two in the same minute share a name, and the later one replaces the earlier.
    const QString name = QStringLiteral("Jahresbeleg") +
                         QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmm")) +
                         QStringLiteral(".bmp");
    kopieren(bild, QDir(QDir(m_datenordner).filePath(QStringLiteral("Sicherungen"))).filePath(name));
}

void Sonderbelege::fuellenPruefen() const {
    // The only condition for the fill service is that the Austrian mode is switched on in the
    // settings.
    if (!m_e.an(QStringLiteral("sw_rksv2017.StateOn")))
        throw Fehler(QStringLiteral(
            "RKSV 2017 ist nicht aktiv!\rDiese vorher aktivieren und das Programm neu starten!"));
}

int Sonderbelege::fuellen(int letzteId) {
    fuellenPruefen();
    // Zero or a negative number is refused before anything is read.
    if (letzteId <= 0) throw Fehler(QStringLiteral("keine gültige letzte Nummer"));
    data::Verbindung& db = m_dm.haupt();
    const QString kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    // The rows are filtered by the register number "ed_kassanummer", separate from the register id
    // that goes into the signature.
    const int kassa = m_e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt();
    // This register's rows only: unsigned ones, or its own chain's.
    const QList<data::Zeile> zeilen = db.lesen(
        QStringLiteral(
            "select ID_Barverkaufspositionen, Periode_bv, Barverkauf_nr, Hinweis, BarBetrag, Erfassung, "
            "MWSTABetrag, MWSTBBetrag, MWSTCBetrag, MWSTDBetrag, NettoABetrag, NettoBBetrag, NettoCBetrag, "
            "NettoDBetrag from Barverkaeufe where ID_Barverkaufspositionen > ? and Kassa = ? and "
            "(KassenID = ? or coalesce(JWSString, '') in ('', 'A')) "
            "order by Periode_bv, Barverkauf_nr, ID_Barverkaufspositionen"),
        {letzteId, kassa, kassenId});

    int periode = -1, nummer = -1, geschrieben = 0;
    qint64 zaehler = 0;
    TSignJWS daten;
    // The rows come ordered by period, receipt number and row id, so each receipt's rows arrive
    // together and a change of period or number starts the next receipt. With no rows the loop is
    // skipped and 0 is returned.
    for (const data::Zeile& z : zeilen) {
        const int id = z[0].toInt();
        // The rows of one receipt share its signature.
        if (z[1].toInt() != periode || z[2].toInt() != nummer) {
            periode = z[1].toInt();
            nummer = z[2].toInt();
            // The previous signed receipt is looked up from this receipt's first row id. The rows
            // updated earlier in this loop are already in the database, so each receipt chains to
            // the one signed just before it.
            const TVorherigerBeleg vorher = VorherigenSigniertenBelegLesen(db, kassenId, id);
            if (!vorher.gefunden) throw Fehler(QString::fromUtf8(kKeinVorheriger));
            Signaturauftrag a;
            a.karteBereit = m_fiskal.bereit();
            a.aesSchluessel = m_e.text(QStringLiteral("ed_benutzerschluessel.Text")).trimmed();
            // A receipt counts as a cancellation when its first row's note starts with "Storno".
            a.art = z[3].toString().left(6) == QLatin1String("Storno") ? Belegart::Storno : Belegart::Normal;
            a.vorherigeSignatur = vorher.JWSSignatur;
            a.seriennummerHex = m_e.text(QStringLiteral("ed_zertifikatseriennummerhex.Text")).trimmed();
            // The counter grows by the first row's BarBetrag only; the later rows of the same
            // receipt reuse this counter and signature.
            zaehler = vorher.Umsatzzaehler + basis::Geld::ausDouble(z[4].toDouble()).wert();
            a.umsatzzaehler = zaehler;
            // Each rate's gross amount is rebuilt as tax plus net: columns 6 to 9 are the tax
            // amounts A to D, and columns 10 to 13 the net amounts A to D.
            for (int i = 0; i < 4; ++i)
                a.betraege[i] = basis::Geld::ausDouble(z[6 + i].toDouble()) +
                                basis::Geld::ausDouble(z[10 + i].toDouble());
            a.datumZeit = m_dm.dialekt().zeitLesen(z[5]).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
            a.belegnummer = Signierer::Belegnummer(periode, nummer);
            a.kassenId = kassenId;
            a.zda = m_e.text(QStringLiteral("ed_zda.Text")).trimmed();
            daten = BelegSignieren(m_programm, a);
            if (!daten.ok) throw Fehler(QStringLiteral("Signierung fehlgeschlagen"));
        }
        // The row joins this register's chain: the next receipt must find it.
        db.ausfuehren(
            QStringLiteral("update Barverkaeufe set Signaturzertifikat = ?, Zertifizierungsstellen = ?, "
                           "Umsatzzaehler = ?, JWSSignatur = ?, JWSString = ?, KassenID = ? "
                           "where ID_Barverkaufspositionen = ?"),
            {m_karte.signaturzertifikat(), m_karte.zertifizierungsstellen(), zaehler, daten.JWS,
             daten.Payload, kassenId, id});
        ++geschrieben;
    }
    // Counts rows written, not receipts: a receipt of three rows adds 3.
    return geschrieben;
}

} // namespace rksv

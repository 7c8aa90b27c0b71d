#include "export/Dsfinvk.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Geld.h"
#include "basis/Texte.h"
#include "basis/Tfrm_strings.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "export/Csv.h"
#include "export/Krypto.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>

using basis::Fehler;
using basis::Geld;

namespace exporte {

namespace {

Geld geld(const QVariant& v) {
    return Geld::ausDouble(v.toDouble());
}

// The closed rows of the range: whole days from `von` through `bis`. "+": only
// the closing time's index narrows a month down; the company's or the
// register's would walk every row of the shop.
const QString kBereich = QStringLiteral("+b.Firma = ? and +b.Kassa between ? and ? and b.Status >= 1 and "
                                        "b.Tagesabrechnung >= ? and b.Tagesabrechnung < ?");

// One row per receipt, in closing and receipt order.
const QString kBelege = QStringLiteral(
    "select b.Tagesabrechnung, b.TagesabrechnungNummer, b.Barverkauf_nr, min(b.BarBetrag), "
    "min(b.hashTransactionItems), min(b.sig), min(b.Erfassung), min(b.Zahlungsart), min(b.JWSString), "
    "min(b.NettoABetrag), min(b.NettoBBetrag), min(b.NettoCBetrag), min(b.NettoDBetrag), min(b.MWSTABetrag), "
    "min(b.MWSTBBetrag), min(b.MWSTCBetrag), min(b.MWSTDBetrag) from Barverkaeufe b where %1 "
    "group by b.Tagesabrechnung, b.TagesabrechnungNummer, b.Periode_bv, b.Barverkauf_nr "
    "order by b.Tagesabrechnung, b.TagesabrechnungNummer, b.Periode_bv, b.Barverkauf_nr");

const QString kPositionen = QStringLiteral(
    "select b.Tagesabrechnung, b.TagesabrechnungNummer, b.Barverkauf_nr, b.Position_X, a.Name_AR, b.Artikel, "
    "a.Artikelgruppe, g.Name_AG, b.Menge, a.Einheit, b.Preis, b.Rabatt, b.MwStProzent from Barverkaeufe b "
    "left join Artikelstamm a on a.Artikel = b.Artikel left join Artikelgruppen g on g.Artikelgruppe = "
    "a.Artikelgruppe where %1 order by b.Tagesabrechnung, b.TagesabrechnungNummer, b.Periode_bv, "
    "b.Barverkauf_nr, b.Position_X");

// One row per closing (and register).
const QString kAbschluesse =
    QStringLiteral("select b.Tagesabrechnung, b.TagesabrechnungNummer, min(b.SeqNoTransaction), min(b.SteuerIDNr), "
                   "min(b.SteuerID), b.Kassa from Barverkaeufe b where %1 group by b.Kassa, b.Tagesabrechnung, "
                   "b.TagesabrechnungNummer order by b.Tagesabrechnung, b.Kassa");

const QString kSaetze = QStringLiteral(
    "select b.Tagesabrechnung, b.TagesabrechnungNummer, b.MwStProzent, b.Kassa from Barverkaeufe b where %1 "
    "group by b.Kassa, b.Tagesabrechnung, b.TagesabrechnungNummer, b.MwStProzent "
    "order by b.Tagesabrechnung, b.Kassa, b.MwStProzent");

const QString kZahlarten = QStringLiteral(
    "select b.Tagesabrechnung, b.TagesabrechnungNummer, b.Zahlungsart, b.Kassa from Barverkaeufe b where %1 and "
    "b.Zahlungsart between 0 and 5 group by b.Kassa, b.Tagesabrechnung, b.TagesabrechnungNummer, b.Zahlungsart "
    "order by b.Tagesabrechnung, b.Zahlungsart");

const QString kLeer = QStringLiteral("select 1 from Barverkaeufe where 1=0");

QString zahlartTyp(int art) {
    switch (art) {
    case 0:
        return QStringLiteral("Bar");
    case 1:
        return QStringLiteral("ECKarte");
    case 2:
        return QStringLiteral("Kreditkarte");
    default:
        return QStringLiteral("Unbar");
    }
}

QString zahlartName(int art) {
    static const char* const namen[] = {"Bar", "ECKARTE", "KREDITKARTE", "SCHECK", "RECHNUNG", "SONSTIGES"};
    return QLatin1String(art >= 0 && art <= 5 ? namen[art] : namen[5]);
}

// The register keeps ISO 3166 alpha-2; the standard reads alpha-3.
QString land3(const QString& land) {
    static const QHash<QString, QString> codes{
        {"DE", "DEU"}, {"AT", "AUT"}, {"CH", "CHE"}, {"LI", "LIE"}, {"IT", "ITA"}, {"FR", "FRA"}, {"NL", "NLD"},
        {"BE", "BEL"}, {"LU", "LUX"}, {"DK", "DNK"}, {"PL", "POL"}, {"CZ", "CZE"}, {"ES", "ESP"}};
    const QString t = land.trimmed().toUpper();
    return codes.value(t, t);
}

// Key of a VAT class A to D.
const char* const kKlassenschluessel[] = {"1", "2", "3", "6"};

struct Ustschluessel {
    QString schluessel, beschreibung;
};

// The key of a rate: the class it has in the settings, else the standard's rates.
Ustschluessel schluesselFuer(basis::Prozent satz, const basis::TMwStSaetze& saetze) {
    static const char* const beschreibung[] = {
        "Allgemeiner Steuersatz", "Ermäßigter Steuersatz", "Durchschnittsatz", "Durchschnittsatz", "",
        "Umsatzsteuerfrei"};
    auto zu = [](const char* k) {
        const int i = QByteArray(k).toInt() - 1;
        return Ustschluessel{QLatin1String(k), QString::fromUtf8(beschreibung[i])};
    };
    for (int band = 0; band < 4; ++band)
        if (saetze.satz(band + 1) == satz) return zu(kKlassenschluessel[band]);
    const qint64 h = satz.wert(); // hundredths
    if (h == 1900) return zu("1");
    if (h == 700) return zu("2");
    if (h == 1070) return zu("3");
    if (h == 550) return zu("4");
    if (h == 0) return zu("6");
    return {};
}

QString zertifikatBase64(const QString& text) {
    QString t;
    for (const QString& zeile : text.split(QLatin1Char('\n')))
        if (!zeile.trimmed().startsWith(QLatin1String("-----"))) t += zeile.trimmed();
    return t;
}

// The parts of a stored location record: name;street;;town;country;tax number;register id;
QStringList ortsteile(const QString& steuerId) {
    if (steuerId.size() < 6) return {};
    QStringList t = steuerId.trimmed().split(QLatin1Char(';'));
    while (t.size() < 7)
        t << QString();
    return t;
}

} // namespace

QString DsfinvkBereich() {
    return kBereich;
}

QVariantList DsfinvkBereichWerte(const DsfinvkAuftrag& a) {
    return {a.firma, a.kassafilter, a.kassafilter, QDateTime(a.von, QTime(0, 0)),
            QDateTime(a.bis.addDays(1), QTime(0, 0))};
}

QString Pruefergebnis::bericht(const QString& titel) const {
    QStringList z{
        titel,
        QStringLiteral("Geprüft: %1 Belege, %2 Abschlüsse, %3 Signaturen").arg(belege).arg(abschluesse).arg(signaturen),
        ok() ? QStringLiteral("Ergebnis: in Ordnung")
             : QStringLiteral("Ergebnis: %1 Abweichung(en)").arg(fehler.size())};
    z += fehler;
    return z.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

DsfinvkAuftrag DsfinvkAuftragAus(const basis::Einstellungen& e) {
    auto datum = [&e](const char* schluessel) {
        const QString t = e.text(QLatin1String(schluessel)).trimmed();
        QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid()) d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? d : QDate::currentDate();
    };
    DsfinvkAuftrag a;
    a.ordner = basis::AnfuehrungszeichenEntfernen(e.text(QStringLiteral("ed_dsfinv.Text")).trimmed());
    a.von = datum("ed_dsfinv_von.Text");
    a.bis = datum("ed_dsfinv_bis.Text");
    a.kassa = e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt();
    a.kassafilter = a.kassa;
    a.kassenId = e.text(QStringLiteral("ed_kassenID2.Text")).trimmed();
    a.programm = basis::Tfrm_strings::text("lbl_barverkauf");
    a.tse.seriennummer = e.text(QStringLiteral("ed_seriennummer.Text")).trimmed();
    a.tse.algorithmus = e.text(QStringLiteral("ed_algorithmus.Text")).trimmed();
    return a;
}

Tsedaten TsedatenErgaenzen(Tsedaten t, data::Tdm_datenbank& dm, const DsfinvkAuftrag& a) {
    if (t.publicKey.trimmed().isEmpty()) {
        const QVariant qr = dm.haupt().wert(
            QStringLiteral("select min(b.JWSString) from Barverkaeufe b where %1 and b.JWSString like 'V0;%'")
                .arg(kBereich),
            DsfinvkBereichWerte(a));
        const QStringList f = qr.toString().trimmed().split(QLatin1Char(';'));
        if (f.size() >= 12) t.publicKey = f[11];
        if (t.algorithmus.isEmpty() && f.size() >= 12) t.algorithmus = f[8];
    }
    if (t.seriennummer.trimmed().isEmpty() && !t.publicKey.isEmpty())
        t.seriennummer = QString::fromLatin1(
            krypto::sha256(QByteArray::fromBase64(t.publicKey.trimmed().toLatin1())).toHex().toUpper());
    return t;
}

DsfinvkExport::DsfinvkExport(data::Tdm_datenbank& dm, const basis::Einstellungen& e) : m_dm(dm), m_e(e) {}

Exportergebnis DsfinvkExport::ausfuehren(const DsfinvkAuftrag& a, const maintenance::Fortschrittsanzeige& f) {
    if (!m_e.an(QStringLiteral("sw_kassensichv.StateOn")))
        throw Fehler(QStringLiteral("TSE muß zuerst aktiviert werden!"));
    data::Verbindung& v = m_dm.haupt();
    if (v.ersteZeile(QStringLiteral("select 1 from Barverkaeufe where Firma = ? and Kassa = ? and Status = 0"),
                     {a.firma, a.kassa}))
        throw Fehler(QStringLiteral("Bitte zuerst die Tagesabrechnung machen!"));
    const QString ordner = basis::AnfuehrungszeichenEntfernen(a.ordner);
    if (ordner.trimmed().isEmpty() || !QDir(ordner).exists())
        throw Fehler(QStringLiteral("Ordner für Exportablage existiert nicht!"));
    QDir dir(ordner);

    const QString zertifikat = zertifikatBase64(a.tse.zertifikat);
    const int teile = std::max<int>(2, int((zertifikat.size() + 999) / 1000));
    const QList<Csvtabelle> tabellen = DsfinvkTabellen(teile);
    QStringList alte;
    for (const Csvtabelle& t : tabellen)
        alte << t.datei;
    alte << QStringLiteral("index.xml") << QLatin1String(kGdpduDtdDatei) << QLatin1String(kPruefberichtDatei);
    for (const QString& d : alte)
        if (dir.exists(d)) dir.remove(d);

    const basis::TMwStSaetze saetze = m_e.MwStSaetzeLesen();
    closing::Tagesabrechnung abrechnung(m_dm, m_e);
    const data::SqlDialect& dialekt = m_dm.dialekt();
    QHash<QString, QString> zeiten;
    // "Z": the closing's time stamp as the standard writes it.
    auto erstellung = [&](const QVariant& wert) -> const QString& {
        const QString roh = wert.toString();
        auto it = zeiten.find(roh);
        if (it == zeiten.end())
            it = zeiten.insert(roh, dialekt.zeitLesen(wert).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        return *it;
    };
    const QString K = a.kassenId;
    auto kopf = [&](const data::Zeile& z) { return QStringList{K, erstellung(z[0]), z[1].toString()}; };
    auto iso = [&](const QVariant& wert) {
        return dialekt.zeitLesen(wert).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    };
    struct Summen {
        closing::TAbrechnungsSummen s;
        int kassa = -1;
        QString zeit;
    } letzte;
    auto summen = [&](const data::Zeile& z, int kassaSpalte) -> const closing::TAbrechnungsSummen& {
        const int kassa = z[kassaSpalte].toInt();
        if (letzte.kassa != kassa || letzte.zeit != z[0].toString()) {
            letzte.s = abrechnung.SummeTagesabrechnung(a.firma, kassa, dialekt.zeitLesen(z[0]));
            letzte.kassa = kassa;
            letzte.zeit = z[0].toString();
        }
        return letzte.s;
    };

    using Schreiber = maintenance::TExportSqlAnAscii::Zeilenschreiber;
    QHash<QString, std::pair<QString, Schreiber>> plan;
    auto abfrage = [](const QString& sql) { return sql.arg(kBereich); };

    plan[QStringLiteral("lines.csv")] = {
        abfrage(kPositionen), [&](const data::Zeile& z, int) {
            const basis::Menge menge = basis::Menge::ausDouble(z[8].toDouble());
            const Geld mengeCent = Geld::ausDouble(menge.alsDouble());
            return csv::zeile(kopf(z) + QStringList{z[2].toString(), z[3].toString(), QString(), z[4].toString(),
                                                    QStringLiteral("1"), QStringLiteral("Umsatz"), QString(), QString(),
                                                    QStringLiteral("0"), QStringLiteral("0"), z[5].toString(),
                                                    QString(), z[6].toString(), z[7].toString(),
                                                    csv::betrag(mengeCent, 3), QString(), z[9].toString(),
                                                    csv::betrag(geld(z[10]), 3)});
        }};
    plan[QStringLiteral("lines_vat.csv")] = {
        abfrage(kPositionen), [&](const data::Zeile& z, int) {
            const basis::Prozent satz = basis::Prozent::ausDouble(z[12].toDouble());
            const Geld brutto = basis::PositionsBetrag(basis::Menge::ausDouble(z[8].toDouble()), geld(z[10]),
                                                       basis::Prozent::ausDouble(z[11].toDouble()));
            const Geld netto = basis::NettoAusBrutto(satz, brutto);
            return csv::zeile(kopf(z) + QStringList{z[2].toString(), z[3].toString(),
                                                    schluesselFuer(satz, saetze).schluessel, csv::betrag(brutto),
                                                    csv::betrag(netto), csv::betrag(brutto - netto)});
        }};
    plan[QStringLiteral("transactions.csv")] = {abfrage(kBelege), [&](const data::Zeile& z, int) {
                                                    // Without TSE times the receipt's own time marks start and end.
                                                    auto zeit = [&](const QVariant& tse) {
                                                        const QString t = tse.toString().trimmed();
                                                        return t.size() > 10 ? t : iso(z[6]);
                                                    };
                                                    QStringList f = kopf(z) + QStringList{z[2].toString(),
                                                                                          z[2].toString(),
                                                                                          QStringLiteral("Beleg"),
                                                                                          QString(),
                                                                                          QStringLiteral("1"),
                                                                                          QString(),
                                                                                          zeit(z[4]),
                                                                                          zeit(z[5]),
                                                                                          QString(),
                                                                                          QString(),
                                                                                          csv::betrag(geld(z[3]))};
                                                    for (int i = 0; i < 9; ++i)
                                                        f << QString();
                                                    return csv::zeile(f);
                                                }};
    plan[QStringLiteral("transactions_vat.csv")] = {
        abfrage(kBelege), [&](const data::Zeile& z, int) {
            QStringList zeilen;
            for (int band = 0; band < 4; ++band) {
                const Geld netto = geld(z[9 + band]), mwst = geld(z[13 + band]);
                if (netto.istNull()) continue;
                zeilen << csv::zeile(kopf(z) + QStringList{z[2].toString(), QLatin1String(kKlassenschluessel[band]),
                                                           csv::betrag(netto + mwst, 5), csv::betrag(netto, 5),
                                                           csv::betrag(mwst, 5)});
            }
            // A receipt without a taxed class writes no line.
            return zeilen.isEmpty() ? QString() : zeilen.join(QStringLiteral("\r\n"));
        }};
    plan[QStringLiteral("datapayment.csv")] = {
        abfrage(kBelege), [&](const data::Zeile& z, int) {
            const int art = z[7].toInt();
            const QString b = csv::betrag(geld(z[3]));
            return csv::zeile(
                kopf(z) + QStringList{z[2].toString(), zahlartTyp(art), zahlartName(art), QStringLiteral("EUR"), b, b});
        }};
    plan[QStringLiteral("transactions_tse.csv")] = {abfrage(kBelege), [&](const data::Zeile& z, int) {
                                                        QStringList f = kopf(z) << z[2].toString();
                                                        const QString qr = z[8].toString().trimmed();
                                                        const QStringList t = qr.split(QLatin1Char(';'));
                                                        if (qr.size() > 20 && t.size() >= 11)
                                                            f << QStringLiteral("1") << t[4] << t[6] << t[7] << t[2]
                                                              << t[5] << t[10] << QString() << t[3];
                                                        else
                                                            f << QString() << QString() << QString() << QString()
                                                              << QString() << QString() << QString()
                                                              << QStringLiteral("ohne TSE") << QString();
                                                        return csv::zeile(f);
                                                    }};
    plan[QStringLiteral("cashpointclosing.csv")] = {
        abfrage(kAbschluesse), [&](const data::Zeile& z, int) {
            const QStringList o = ortsteile(z[4].toString());
            const closing::TAbrechnungsSummen& s = summen(z, 5);
            QStringList f = kopf(z) << dialekt.zeitLesen(z[0]).date().toString(Qt::ISODate) << QStringLiteral("2.0")
                                    << z[2].toString() << z[3].toString();
            if (o.isEmpty())
                f << QString() << QString() << QString() << QString() << QString() << QString() << QString();
            else
                f << o[0] << o[1] << QString() << o[3] << land3(o[4]) << o[5] << QString();
            f << csv::betrag(s.Brutto) << csv::betrag(s.Brutto2);
            return csv::zeile(f);
        }};
    plan[QStringLiteral("location.csv")] = {abfrage(kAbschluesse), [&](const data::Zeile& z, int) {
                                                const QStringList o = ortsteile(z[4].toString());
                                                QStringList f = kopf(z);
                                                if (o.isEmpty())
                                                    f << QString() << QString() << QString() << QString() << QString()
                                                      << QString();
                                                else
                                                    f << o[0] << o[1] << QString() << o[3] << land3(o[4]) << QString();
                                                return csv::zeile(f);
                                            }};
    plan[QStringLiteral("cashregister.csv")] = {abfrage(kAbschluesse), [&](const data::Zeile& z, int) {
                                                    const QStringList o = ortsteile(z[4].toString());
                                                    QStringList f = kopf(z);
                                                    if (o.isEmpty())
                                                        f << QString() << QString() << QString() << QString()
                                                          << QString() << QString();
                                                    else
                                                        f << QStringLiteral("Orven-Pos") << QStringLiteral("KASSE")
                                                          << o[6] << QStringLiteral("Orven-Pos") << a.programm
                                                          << QStringLiteral("EUR");
                                                    f << QString();
                                                    return csv::zeile(f);
                                                }};
    plan[QStringLiteral("vat.csv")] = {abfrage(kSaetze), [&](const data::Zeile& z, int) {
                                           const basis::Prozent satz = basis::Prozent::ausDouble(z[2].toDouble());
                                           const Ustschluessel u = schluesselFuer(satz, saetze);
                                           return csv::zeile(kopf(z) << u.schluessel << csv::zahl(satz.wert(), 2, 2)
                                                                     << u.beschreibung);
                                       }};
    plan[QStringLiteral("tse.csv")] = {abfrage(kAbschluesse), [&](const data::Zeile& z, int) {
                                           QStringList f = kopf(z)
                                                           << QStringLiteral("1") << a.tse.seriennummer.trimmed()
                                                           << a.tse.algorithmus.trimmed() << QStringLiteral("unixTime")
                                                           << QStringLiteral("UTF-8") << a.tse.publicKey.trimmed();
                                           for (int i = 0; i < teile; ++i)
                                               f << zertifikat.mid(i * 1000, 1000).trimmed();
                                           return csv::zeile(f);
                                       }};
    plan[QStringLiteral("businesscases.csv")] = {
        abfrage(kAbschluesse), [&](const data::Zeile& z, int) {
            const closing::TAbrechnungsSummen& s = summen(z, 5);
            QStringList zeilen;
            for (int band = 0; band < 4; ++band) {
                const Geld netto = s.netto(band), mwst = s.mwst(band);
                if (netto.istNull()) continue;
                zeilen << csv::zeile(kopf(z) + QStringList{QStringLiteral("Umsatz"), QString(), QString(),
                                                           QLatin1String(kKlassenschluessel[band]),
                                                           csv::betrag(netto + mwst, 5), csv::betrag(netto, 5),
                                                           csv::betrag(mwst, 5)});
            }
            return zeilen.isEmpty() ? QString() : zeilen.join(QStringLiteral("\r\n"));
        }};
    plan[QStringLiteral("payment.csv")] = {
        abfrage(kZahlarten), [&](const data::Zeile& z, int) {
            const int art = z[2].toInt();
            const Geld b = abrechnung.SummeTagesabrechnungZahlart(a.firma, z[3].toInt(), dialekt.zeitLesen(z[0]), art);
            return csv::zeile(kopf(z) << zahlartTyp(art) << zahlartName(art) << csv::betrag(b));
        }};
    plan[QStringLiteral("cash_per_currency.csv")] = {abfrage(kAbschluesse), [&](const data::Zeile& z, int) {
                                                         return csv::zeile(kopf(z) << QStringLiteral("EUR")
                                                                                   << csv::betrag(summen(z, 5).Brutto));
                                                     }};

    // Written in the order of the register's file list; the rest of the standard's files carry their header.
    static const char* const reihenfolge[] = {"lines.csv",
                                              "lines_vat.csv",
                                              "itemamounts.csv",
                                              "subitems.csv",
                                              "transactions.csv",
                                              "transactions_vat.csv",
                                              "allocation_groups.csv",
                                              "datapayment.csv",
                                              "references.csv",
                                              "transactions_tse.csv",
                                              "cashpointclosing.csv",
                                              "location.csv",
                                              "cashregister.csv",
                                              "slaves.csv",
                                              "pa.csv",
                                              "vat.csv",
                                              "tse.csv",
                                              "businesscases.csv",
                                              "payment.csv",
                                              "cash_per_currency.csv"};
    QHash<QString, const Csvtabelle*> nachDatei;
    for (const Csvtabelle& t : tabellen)
        nachDatei.insert(t.datei, &t);
    const QVariantList werte = DsfinvkBereichWerte(a);
    Exportergebnis ergebnis;
    for (const char* name : reihenfolge) {
        const QString datei = QLatin1String(name);
        maintenance::TExportSqlAnAscii x;
        x.DateiSetzen(dir.filePath(datei));
        x.verbindung = &v;
        x.kopfzeile = nachDatei.value(datei)->kopf();
        const auto it = plan.constFind(datei);
        if (it != plan.constEnd()) {
            x.sql = it->first;
            x.werte = werte;
            x.zeilenschreiber = it->second;
        } else {
            x.sql = kLeer;
        }
        if (f)
            x.fortschritt = [&f, &datei](const maintenance::Fortschritt& s) {
                f(maintenance::Fortschritt{datei, s.aktuell, s.gesamt});
            };
        const maintenance::Laufergebnis r = x.ausfuehren();
        if (!r.erfolgreich) throw Fehler(r.meldung);
        ergebnis.dateien << datei;
    }

    auto schreiben = [&dir](const QString& name, const QByteArray& inhalt) {
        QFile d(dir.filePath(name));
        if (!d.open(QIODevice::WriteOnly | QIODevice::Truncate) || d.write(inhalt) != inhalt.size())
            throw Fehler(QStringLiteral("Datei kann nicht geschrieben werden: ") + d.fileName());
    };
    schreiben(QStringLiteral("index.xml"), DsfinvkIndex(tabellen));
    schreiben(QLatin1String(kGdpduDtdDatei), GdpduDtd());
    ergebnis.dateien << QStringLiteral("index.xml") << QLatin1String(kGdpduDtdDatei);

    DsfinvkAuftrag geprueft = a;
    geprueft.ordner = ordner;
    ergebnis.pruefung = DsfinvkPruefen(m_dm, geprueft);
    ergebnis.berichtdatei = dir.filePath(QLatin1String(kPruefberichtDatei));
    schreiben(QLatin1String(kPruefberichtDatei), ergebnis.pruefung
                                                     .bericht(QStringLiteral("Prüfung DSFinV-K-Export %1 bis %2")
                                                                  .arg(a.von.toString(QStringLiteral("dd.MM.yyyy")),
                                                                       a.bis.toString(QStringLiteral("dd.MM.yyyy"))))
                                                     .toUtf8());
    ergebnis.meldung = QStringLiteral("Die Exportdateien für den DSFinV-K Export finden Sie im Ordner: ") + ordner;
    return ergebnis;
}

} // namespace exporte

/*
 * Prepares shelf and price label data from Artikelstamm joined with Artikelgruppen and hands out
 * new in-store EAN-13 codes. Etiketteneinstellungen reads and writes the label form's values in an
 * INI group of their own and checks the range of each value it reads. ausfuehren drives one run in
 * this order: it can give a single article a code inside a write transaction, reads the rows
 * through daten with two computed barcode columns, lets bindung choose the visible regions and the
 * price format, and lays the pages out once. When printing, it sends those pages laeufe times.
 * beispiel builds the same binding for the designer from up to 14 articles or one made-up row.
 */
#include "masterdata/Artikeletiketten.h"

#include "basis/Fehler.h"
#include "basis/Regional.h"
#include "data/Ean13.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"

#include <QSettings>
#include <algorithm>

namespace masterdata {

namespace {

// The label rows: articles with their exhibitor, by exhibitor and name.
QString etikettenSql(bool einzelartikel, bool mitBarcode) {
    // The placeholder count depends on einzelartikel: one for the article number, or two for the
    // lower and upper group bound; daten and beispiel pass their values in that order.
    QString sql = QStringLiteral("select Artikelstamm.*, Artikelgruppen.* from Artikelstamm, Artikelgruppen where ");
    sql += einzelartikel ? QStringLiteral("Artikelstamm.Artikel = ? and ")
                         : QStringLiteral("Artikelstamm.Artikelgruppe between ? and ? and ");
    if (mitBarcode) sql += QStringLiteral("Artikelstamm.EANCode <> '' and ");
    sql += QStringLiteral("Artikelgruppen.Artikelgruppe = Artikelstamm.Artikelgruppe "
                          "order by Artikelstamm.Artikelgruppe, Artikelstamm.Name_AR");
    return sql;
}

// True only for exactly anzahl characters that are all ASCII digits: ("4300000", 7) is true,
// ("43000a0", 7) is false, ("", 1) is false.
bool ziffern(const QString& s, int anzahl) {
    if (s.size() != anzahl) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Copies the cursor into report::Daten. A negative hoechstens reads every row; otherwise it stops
// after that many rows. The limit is tested before naechste, so no extra row is fetched.
report::Daten lesen(data::Verbindung& db, const QString& sql, const QVariantList& werte, int hoechstens = -1) {
    data::Cursor c = db.cursor(sql, werte);
    report::Daten d(c.spalten());
    const int n = int(c.spalten().size());
    while ((hoechstens < 0 || d.zeilen() < hoechstens) && c.naechste()) {
        QVector<QVariant> zeile(n);
        for (int i = 0; i < n; ++i)
            zeile[i] = c[i];
        d.zeileAnhaengen(zeile);
    }
    return d;
}

} // namespace

// A read value replaces its default only when it passes a check: for example, a stored anzahl of
// 12 or "x" keeps 1, and rg_barcode 3 keeps Ean13.
Etiketteneinstellungen Etiketteneinstellungen::laden(const QString& iniDatei) {
    Etiketteneinstellungen e;
    QSettings ini(iniDatei, QSettings::IniFormat);
    ini.beginGroup(kGruppe);
    // A stored empty string still comes back empty despite the default, so the isEmpty test is
    // what keeps the default then.
    auto text = [&](const char* k, QString& ziel) {
        const QString v = ini.value(QLatin1String(k), ziel).toString();
        if (!v.isEmpty()) ziel = v;
    };
    text("cb_drucker.Text", e.drucker);
    text("cb_papier.Text", e.papier);
    text("cb_zufuhr.Text", e.zufuhr);
    bool ok = false;
    const int anzahl = ini.value(QStringLiteral("ed_anzahl.Value")).toInt(&ok);
    if (ok && anzahl >= 1 && anzahl <= 10) e.anzahl = anzahl;
    const int barcode = ini.value(QStringLiteral("rg_barcode.ItemIndex")).toInt(&ok);
    if (ok && barcode >= 0 && barcode <= 2) e.barcode = Etikettenbarcode(barcode);
    e.f4 = ini.value(QStringLiteral("cb_f4.Checked"), e.f4).toBool();
    e.autoEan13 = ini.value(QStringLiteral("cb_autoean13.Checked"), e.autoEan13).toBool();
    e.gruppenkopf = ini.value(QStringLiteral("cb_gruppenkopf.Checked"), e.gruppenkopf).toBool();
    // One digit per key, cb_1 to cb_7; a key that is not a single digit keeps the default digit at
    // that position, so cb_3=x leaves the third character of "4300000" as "0".
    for (int i = 0; i < 7; ++i) {
        const QString z = ini.value(QStringLiteral("cb_%1.Text").arg(i + 1)).toString();
        if (ziffern(z, 1)) e.praefix[i] = z.at(0);
    }
    return e;
}

// Writes every field; the prefix is split into one character per key, and mid gives an empty
// string past its end. sync() followed by status() turns a failed write into a Fehler that names
// the file.
void Etiketteneinstellungen::speichern(const QString& iniDatei) const {
    QSettings ini(iniDatei, QSettings::IniFormat);
    ini.beginGroup(kGruppe);
    ini.setValue(QStringLiteral("cb_drucker.Text"), drucker);
    ini.setValue(QStringLiteral("cb_papier.Text"), papier);
    ini.setValue(QStringLiteral("cb_zufuhr.Text"), zufuhr);
    ini.setValue(QStringLiteral("ed_anzahl.Value"), anzahl);
    ini.setValue(QStringLiteral("rg_barcode.ItemIndex"), int(barcode));
    ini.setValue(QStringLiteral("cb_f4.Checked"), f4);
    ini.setValue(QStringLiteral("cb_autoean13.Checked"), autoEan13);
    ini.setValue(QStringLiteral("cb_gruppenkopf.Checked"), gruppenkopf);
    for (int i = 0; i < 7; ++i)
        ini.setValue(QStringLiteral("cb_%1.Text").arg(i + 1), praefix.mid(i, 1));
    ini.endGroup();
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw basis::Fehler(QStringLiteral("Einstellungen der Artikel-Etiketten konnten nicht gespeichert werden: ") +
                            iniDatei);
}

Artikeletiketten::Artikeletiketten(data::Tdm_datenbank& dm, QString waehrung)
    : m_dm(dm), m_waehrung(std::move(waehrung)) {}

QList<Artikeletiketten::Gruppe> Artikeletiketten::gruppen() const {
    QList<Gruppe> r;
    for (const data::Zeile& z :
         m_dm.haupt().lesen(QStringLiteral("select Artikelgruppe, Name_AG from Artikelgruppen order by Name_AG")))
        r << Gruppe{z[0].toInt(), z[1].toString()};
    return r;
}

// With taken parts 1, 2, 3 and 5, the rows (n, naechste) are (1,2), (2,3), (3,5) and (5,null).
// Rows 3 and 5 qualify, so min(n+1) is 4. With parts 3 and 4 the result is 5, because numbers
// below the smallest taken part are never returned. Duplicate parts make no gap. The trim test
// drops parts holding any non-digit.
int Artikeletiketten::freieNummer(const QString& praefix) const {
    // One statement for both database servers: the taken parts in order, each
    // with the next one; the first that has no direct successor is followed by
    // the free number.
    const QVariant n =
        m_dm.haupt().wert(QStringLiteral("select min(n + 1) from ("
                                         " select n, lead(n) over (order by n) as naechste from ("
                                         "  select cast(substr(EANCode, 8, 5) as integer) as n from Artikelstamm"
                                         "  where length(EANCode) = 13 and substr(EANCode, 1, 7) = ?"
                                         "  and trim(substr(EANCode, 8, 5), '0123456789') = ''"
                                         " ) belegt"
                                         ") folge where naechste is null or naechste > n + 1"),
                          {praefix});
    // min over no rows is NULL, which is 0 here, so the first code of a prefix gets part 00000.
    return n.isNull() ? 0 : n.toInt();
}

QString Artikeletiketten::neuerCode(const QString& praefix) const {
    if (!ziffern(praefix, 7))
        throw basis::Fehler(
            QStringLiteral("Die EAN13 Code Vorbelegung \"%1\" muss aus sieben Ziffern bestehen!").arg(praefix));
    const int n = freieNummer(praefix);
    // 100000 comes back only when 99999 is the highest taken part with no gap below it, so no code
    // is built.
    if (n > 99999)
        throw basis::Fehler(QStringLiteral("Für die EAN13 Code Vorbelegung %1 ist nach der Nummer 99999 keine "
                                           "Nummer mehr frei: es wurde kein EAN-13 Code erzeugt!")
                                .arg(praefix));
    // Prefix 4300000 with free number 4 gives "430000000004"; data::Ean13 completes it from these
    // twelve digits.
    return data::Ean13(praefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
}

std::optional<QString> Artikeletiketten::codeVergeben(const QString& artikel, const QString& praefix) {
    data::Verbindung& db = m_dm.haupt();
    // The write lock from the start: two registers never hand out one number twice.
    data::Transaktion t(db, QStringLiteral("EAN-13 Code"));
    const std::optional<data::Zeile> z =
        db.ersteZeile(QStringLiteral("select EANCode from Artikelstamm where Artikel = ?"), {artikel});
    // A missing article, or one whose code is not blank, returns before commit, with no update
    // made.
    if (!z || !(*z)[0].toString().trimmed().isEmpty()) return std::nullopt;
    const QString code = neuerCode(praefix);
    db.ausfuehren(QStringLiteral("update Artikelstamm set EANCode = ? where Artikel = ?"), {code, artikel});
    t.commit();
    return code;
}

QString Artikeletiketten::ean13Daten(const QString& eanCode) {
    // Codes shorter than 13 characters, the empty one included, become thirteen zeros so the
    // EAN-13 region always gets full-length data; longer codes pass unchanged.
    return eanCode.size() >= 13 ? eanCode : QStringLiteral("0000000000000");
}

QString Artikeletiketten::code39Daten(const QString& eanCode, bool f4) {
    return f4 ? QStringLiteral("s") + eanCode : eanCode;
}

// Preview always gives 1. On the group page, anzahl 12 gives 10 and 0 gives 1. On the article
// page, druckanzahl 10 gives 10 and 7 gives 1.
int Artikeletiketten::laeufe(const Etikettenwahl& w, bool drucken) {
    if (!drucken) return 1;
    if (!w.einzelartikel) return std::clamp(w.e.anzahl, 1, 10);
    switch (w.druckanzahl) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
        return w.druckanzahl;
    default:
        return 1;
    }
}

// With barcode Keiner, rows without a code are kept as well. Both computed columns are derived
// from each row's EANCode.
report::Daten Artikeletiketten::daten(const Etikettenwahl& w) const {
    const bool mitBarcode = w.e.barcode != Etikettenbarcode::Keiner;
    QVariantList werte;
    if (w.einzelartikel)
        werte << w.artikel;
    else if (w.alleGruppen)
        werte << 0 << 32767;
    else
        werte << w.artikelgruppe << w.artikelgruppe;
    report::Daten d = lesen(m_dm.haupt(), etikettenSql(w.einzelartikel, mitBarcode), werte);
    const int ean = d.spalte(QStringLiteral("EANCode"));
    d.spalteBerechnen(QStringLiteral("BarcodeEAN13"),
                      [&](int i) { return QVariant(ean13Daten(d.wert(i, ean).toString())); });
    d.spalteBerechnen(QStringLiteral("BarcodeCode39"),
                      [&](int i) { return QVariant(code39Daten(d.wert(i, ean).toString(), w.e.f4)); });
    return d;
}

report::Bindung Artikeletiketten::bindung(const Etikettenwahl& w, report::Daten daten) const {
    report::Bindung b;
    b.daten = std::move(daten);
    // Both barcode regions start hidden; the group header only on the group page.
    b.sichtbar.insert(QStringLiteral("reg_gruppe"), !w.einzelartikel && w.e.gruppenkopf);
    b.sichtbar.insert(QStringLiteral("reg_ean13"), w.e.barcode == Etikettenbarcode::Ean13);
    b.sichtbar.insert(QStringLiteral("reg_code39"), w.e.barcode == Etikettenbarcode::Code39);
    // The enum's item index 0, 1 or 2 goes to the layout as a parameter.
    b.parameter.insert(QStringLiteral("Barcodeart"), int(w.e.barcode));
    // The price as the country writes it, like every amount of the register.
    b.formate.insert(QStringLiteral("db_preis1"), basis::Regional::symbolNach()
                                                      ? QStringLiteral(",0.00 %1;-,0.00 %1").arg(m_waehrung)
                                                      : QStringLiteral("%1 ,0.00;-%1 ,0.00").arg(m_waehrung));
    return b;
}

report::Bindung Artikeletiketten::beispiel(const Etiketteneinstellungen& e) const {
    Etikettenwahl w;
    w.e = e;
    // Rows are read as if no barcode were chosen, so articles without a code count too; the real
    // choice is put back just before bindung so the chosen region shows.
    w.e.barcode = Etikettenbarcode::Keiner;
    report::Daten d = lesen(m_dm.haupt(), etikettenSql(false, false), {0, 32767}, 14);
    if (d.leer()) {
        // No article yet: one made up, with every column a label may show.
        const QStringList spalten = m_dm.haupt().spalten(QStringLiteral("Artikelstamm")) +
                                    m_dm.haupt().spalten(QStringLiteral("Artikelgruppen"));
        const QHash<QString, QVariant> werte{{QStringLiteral("Artikel"), QStringLiteral("4711")},
                                             {QStringLiteral("Name_AR"), QStringLiteral("Beispielartikel")},
                                             {QStringLiteral("Preis1"), 9.9},
                                             {QStringLiteral("EANCode"), QStringLiteral("4300000000014")},
                                             {QStringLiteral("Artikelgruppe"), 1},
                                             {QStringLiteral("Name_AG"), QStringLiteral("Allgemein")}};
        d = report::Daten(spalten);
        QVector<QVariant> zeile;
        for (const QString& s : spalten)
            zeile << werte.value(s, QString());
        d.zeileAnhaengen(zeile);
    }
    const int ean = d.spalte(QStringLiteral("EANCode"));
    d.spalteBerechnen(QStringLiteral("BarcodeEAN13"),
                      [&](int i) { return QVariant(ean13Daten(d.wert(i, ean).toString())); });
    d.spalteBerechnen(QStringLiteral("BarcodeCode39"),
                      [&](int i) { return QVariant(code39Daten(d.wert(i, ean).toString(), e.f4)); });
    w.e.barcode = e.barcode;
    return bindung(w, std::move(d));
}

Etikettenlauf Artikeletiketten::ausfuehren(const Etikettenwahl& w, bool drucken,
                                           const std::function<report::Layout()>& layout,
                                           report::Drucksystem* drucker) {
    Etikettenlauf r;
    // The code is given before the rows are read, so the label already carries it; it stays stored
    // even if the run then finds no rows.
    if (w.e.autoEan13 && w.einzelartikel) r.neuerCode = codeVergeben(w.artikel, w.e.praefix);
    report::Daten d = daten(w);
    if (d.leer()) {
        r.keineDaten = true;
        return r;
    }
    r.etiketten = d.zeilen();
    r.laeufe = laeufe(w, drucken);
    // The layout callback is called once per ausfuehren, only after rows were found.
    const report::Layout l = layout();
    r.seiten = report::setzen(l, bindung(w, std::move(d)));
    if (!drucken) return r;
    // Printing needs a Drucksystem; with none, the run throws DruckFehler after the pages are set.
    if (!drucker) throw basis::DruckFehler(QStringLiteral("Kein Drucker für die Artikel-Etiketten"));
    report::Druckauftrag a;
    a.drucker = w.e.drucker;
    a.papier = w.e.papier;
    a.zufuhr = w.e.zufuhr;
    // One copy per job: repetition comes from the loop, each run a separate job on the route
    // resolved once for the chosen printer.
    a.kopien = 1;
    const report::Route route = drucker->route(a.drucker);
    // Every run prints the same pages: laid out once, sent as often as asked.
    for (int i = 0; i < r.laeufe; ++i)
        r.drucke << drucker->drucken(r.seiten, a, route);
    return r;
}

} // namespace masterdata

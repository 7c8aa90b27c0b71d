/*
 * Fills the six group buttons and 28 article buttons of the register from the master data, with
 * one query per page. A page read from slot s covers s to s+pagesize−1, and knopfIndex maps each
 * row's slot number to a button. The article page shows either the favourites, marked by setting
 * both m_von and m_bis to kFavoriten, or a range of groups. The paging methods read those fields
 * back to refill the same kind of page. gruppenseiteFuellen and the press methods reset the button
 * colours, and the press methods then mark the pressed button red; auffrischen saves the colours
 * and restores them around its refill.
 */
#include "register/Knopfseiten.h"

#include "basis/Einstellungen.h"
#include "basis/Texte.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace basis;

namespace kasse {

namespace {
// The columns a button needs; the same row fills text, colour and article data.
const QString kArtikelSpalten = QStringLiteral(
    "Artikel, Name_AR, Einheit, Artikelgruppe, Rabattfaehig, MWST, ID_GS, IstKuechenArtikel, IstSchankArtikel, "
    "IstGebaeckArtikel, Lagerfuehrung, Preis1, Preis2, Preis3, Preis4, Preis5, Preis6, Einkaufspreis, "
    "Betrag_Verminderung_1, Betrag_Verminderung_2, Betrag_Verminderung_3, Menge_Verminderung_1, "
    "Menge_Verminderung_2, Menge_Verminderung_3, HatSeriennummern, AnzahlTickets, Pfandartikel, PLU, ButtonFarbe, "
    "Buttontext1, Buttontext2, BildAufKasse, Bildpfad, ReihenfolgeInGruppe, Favoritenreihenfolge");

// Column positions of kArtikelSpalten, looked up once per page.
struct Spaltenindex {
    // A name that is not among the columns gives 0 from QHash::value, which is the first column.
    QHash<QString, int> pos;
    explicit Spaltenindex(const QStringList& spalten) {
        for (int i = 0; i < spalten.size(); ++i) pos.insert(spalten.at(i), i);
    }
};

// Copies one Artikelstamm row into the article data a button carries. Flags stored as integers
// become bools only when they equal 1; any other value reads as false.
TArtikelDatenX artikelDaten(const data::Zeile& q, const Spaltenindex& ix) {
    // Columns are found by name, so the order of kArtikelSpalten can change without touching this
    // code.
    auto v = [&q, &ix](const char* s) { return q[ix.pos.value(QLatin1String(s))]; };
    TArtikelDatenX d;
    d.Artikel = v("Artikel").toString();
    d.Name = v("Name_AR").toString();
    d.Einheit = v("Einheit").toString();
    d.Gruppe = v("Artikelgruppe").toInt();
    d.RabattFaehig = v("Rabattfaehig").toInt() == 1;
    d.MWSTSatz = v("MWST").toInt();
    d.ID_GS = v("ID_GS").toInt();
    d.IstKuechenArtikel = v("IstKuechenArtikel").toInt();
    d.IstSchankArtikel = v("IstSchankArtikel").toInt();
    d.IstGebaeckArtikel = v("IstGebaeckArtikel").toInt();
    d.Lagerfuehrung = v("Lagerfuehrung").toInt() == 1;
    d.Artikelpreis_1 = v("Preis1").toDouble();
    d.Artikelpreis_2 = v("Preis2").toDouble();
    d.Artikelpreis_3 = v("Preis3").toDouble();
    d.Artikelpreis_4 = v("Preis4").toDouble();
    d.Artikelpreis_5 = v("Preis5").toDouble();
    d.Artikelpreis_6 = v("Preis6").toDouble();
    d.Einkaufspreis = v("Einkaufspreis").toDouble();
    d.Mengenrabatt_1 = v("Betrag_Verminderung_1").toDouble();
    d.Mengenrabatt_2 = v("Betrag_Verminderung_2").toDouble();
    d.Mengenrabatt_3 = v("Betrag_Verminderung_3").toDouble();
    d.Menge_Verminderung_1 = v("Menge_Verminderung_1").toDouble();
    d.Menge_Verminderung_2 = v("Menge_Verminderung_2").toDouble();
    d.Menge_Verminderung_3 = v("Menge_Verminderung_3").toDouble();
    d.HatSeriennummern = v("HatSeriennummern").toInt() == 1;
    d.AnzahlTickets = v("AnzahlTickets").toInt();
    d.Pfandartikel = v("Pfandartikel").toString();
    d.PLU = v("PLU").toInt();
    return d;
}

// Slots count from 1; the last button of a page takes the slots divisible by the page size.
int knopfIndex(int slot, int seitengroesse) {
    // With a page size of 28, slots 1 to 27 go to buttons 0 to 26 and slot 28 goes to button 27.
    // Slot 29 goes to button 0 again, so the page read from 29 fills slots 29 to 56 in button
    // order.
    const int r = slot % seitengroesse;
    return r == 0 ? seitengroesse - 1 : r - 1;
}
} // namespace

Knopfseiten::Knopfseiten(data::Tdm_datenbank& dm, const Einstellungen& e, const QString& bilderordner)
    : m_dm(dm), m_e(e), m_bilder(bilderordner) {
    // The group colours start as zeros from the array's initialiser; this call gives them and the
    // favourites button their default colours before any page is filled.
    farbenZuruecksetzen();
}

void Knopfseiten::farbenZuruecksetzen() {
    m_favoritenFarbe = Knopffarbe::Gelb;
    m_gruppenFarben.fill(Knopffarbe::Orange);
}

QString Knopfseiten::bildpfad(const QString& gespeichert, const QString& bilderordner) {
    // A stored path may be in quotes; they are removed before the file tests.
    const QString pfad = AnfuehrungszeichenEntfernen(gespeichert).trimmed();
    if (pfad.isEmpty()) return {};
    // A path naming an existing file, whether absolute or relative to the working directory, is
    // used as it is. Otherwise the path is tried below the picture folder, and a path found in
    // neither place gives an empty string, meaning no picture.
    if (QFileInfo(pfad).isFile()) return pfad;
    const QString imArchiv = QDir(bilderordner).filePath(pfad);
    return QFileInfo(imArchiv).isFile() ? imArchiv : QString();
}

void Knopfseiten::gruppenseiteFuellen(int s) {
    // A start below 1 is raised to 1, so no page asks for slot 0 or for negative slots.
    s = std::max(1, s);
    m_gruppenPosition = s;
    // Reads only register groups whose Reihenfolge lies in this page's six slots; for example, s =
    // 7 reads slots 7 to 12.
    const QList<data::Zeile> zeilen = m_dm.haupt().lesen(
        QStringLiteral("select Artikelgruppe, Name_AG, Reihenfolge from Artikelgruppen\nwhere\nIstKassaGruppe = 1 and\n"
                       "Reihenfolge between :pvonreihenfolge and :pbisreihenfolge\norder by Reihenfolge ,Name_AG"),
        {s, s + kGruppen - 1});
    // Every button is cleared first, so a slot without a group stays empty, with the hint "-1".
    m_gruppen.fill(Gruppenknopf{});
    farbenZuruecksetzen();
    for (const data::Zeile& q : zeilen) {
        // Column 2 is Reihenfolge. Two groups with the same number fall on the same button, and
        // the later row in the sort order replaces the earlier one.
        Gruppenknopf& k = m_gruppen[knopfIndex(q[2].toInt(), kGruppen)];
        k.text = q[1].toString();
        // The hint holds the group number, which gruppeDruecken reads back.
        k.hinweis = q[0].toString();
    }
}

void Knopfseiten::seiteFuellen(int s, const QString& titel, bool favoriten, int von, int bis) {
    s = std::max(1, s);
    m_artikel.fill(Artikelknopf{});
    m_titel = titel;
    m_artikelPosition = s;
    // For favourites both bounds become kFavoriten. artikelRunter, artikelHoch and auffrischen
    // test this marker to refill the favourites instead of a group range.
    m_von = favoriten ? kFavoriten : von;
    m_bis = favoriten ? kFavoriten : bis;

    // Three queries: favourites by Favoritenreihenfolge, a single group, or a range of groups. The
    // last two order articles by ReihenfolgeInGruppe, and each is bounded to the page's slots.
    const QList<data::Zeile> zeilen =
        favoriten
            ? m_dm.haupt().lesen(QStringLiteral("select %1 from Artikelstamm\nwhere\nIstFavorit = 1  and\n"
                                             "Favoritenreihenfolge >= 0 and\nFavoritenreihenfolge between :pvonreihenfolge "
                                             "and :pbisreihenfolge and\nIstKassaArtikel = 1\norder by "
                                             "Favoritenreihenfolge,Suchbegriff")
                                  .arg(kArtikelSpalten),
                              {s, s + kArtikel - 1})
            : von == bis
                  // One group (every group button): equality lets the index serve both the group and the
                  // slot range, so a group of 100,000 articles fills as fast as one of ten.
                  ? m_dm.haupt().lesen(QStringLiteral("select %1 from Artikelstamm\nwhere\nArtikelgruppe = :pvonartikelgruppe and\n"
                                                   "IstKassaArtikel = 1 and\nReihenfolgeInGruppe >= 0 and\n"
                                                   "ReihenfolgeInGruppe between :pvonreihenfolge and :pbisreihenfolge\n"
                                                   "order by ReihenfolgeInGruppe ,Suchbegriff")
                                        .arg(kArtikelSpalten),
                                    {von, s, s + kArtikel - 1})
                  : m_dm.haupt().lesen(QStringLiteral("select %1 from Artikelstamm\nwhere\nArtikelgruppe between :pvonartikelgruppe "
                                                   "and :pbisartikelgruppe and\nIstKassaArtikel = 1 and\nReihenfolgeInGruppe >= 0 "
                                                   "and\nReihenfolgeInGruppe between :pvonreihenfolge and :pbisreihenfolge\n"
                                                   "order by ReihenfolgeInGruppe ,Suchbegriff")
                                        .arg(kArtikelSpalten),
                                    {von, bis, s, s + kArtikel - 1});
    // The picture setting is read once per page; while it is off, every button's picture path
    // stays empty.
    const bool bilder = m_e.an(QStringLiteral("cb_artikelbilder.Checked"));
    // With no rows the page stays cleared, and no column index is built.
    if (zeilen.isEmpty()) return;
    // The index is built from the first row's column names, which all rows of one query share.
    const Spaltenindex ix(zeilen.first().spalten());
    for (const data::Zeile& q : zeilen) {
        auto v = [&q, &ix](const char* s) { return q[ix.pos.value(QLatin1String(s))]; };
        const int slot = v(favoriten ? "Favoritenreihenfolge" : "ReihenfolgeInGruppe").toInt();
        Artikelknopf& k = m_artikel[knopfIndex(slot, kArtikel)];
        const QString zeile1 = v("Buttontext1").toString();
        const QString zeile2 = v("Buttontext2").toString();
        // A blank second line is left out, giving a one-line caption; otherwise the two lines are
        // joined by a newline, and Kassenknopf elides each line on its own.
        k.text = zeile2.trimmed().isEmpty() ? zeile1 : zeile1 + QLatin1Char('\n') + zeile2;
        k.hinweis = v("Artikel").toString();
        k.farbe = v("ButtonFarbe").toInt();
        k.daten = artikelDaten(q, ix);
        // A picture is shown only when the setting is on and the article asks for it; a path that
        // does not lead to a file gives an empty string.
        k.bild = (bilder && v("BildAufKasse").toInt() == 1) ? bildpfad(v("Bildpfad").toString(), m_bilder) : QString();
    }
}

void Knopfseiten::artikelseiteFuellen(int s, int von, int bis, const QString& titel) {
    seiteFuellen(s, titel, false, von, bis);
}

void Knopfseiten::favoritenseiteFuellen(int s, const QString& titel) { seiteFuellen(s, titel, true, 0, 0); }

bool Knopfseiten::artikelLeer() const {
    // A page counts as empty when no button has text, which covers cleared buttons and rows whose
    // caption lines are both empty.
    return std::all_of(m_artikel.begin(), m_artikel.end(), [](const Artikelknopf& k) { return k.text.isEmpty(); });
}

void Knopfseiten::start() {
    m_von = 0;
    // These bounds cover the whole group range until a group is pressed; the favourites page read
    // below replaces both with kFavoriten.
    m_bis = 32767;
    m_artikel.fill(Artikelknopf{});
    gruppenseiteFuellen(1);
    favoritenseiteFuellen(1, Tfrm_strings::text("sko_2"));
    farbenZuruecksetzen();
    m_favoritenFarbe = Knopffarbe::Rot;
}

void Knopfseiten::favoritenDruecken() {
    favoritenseiteFuellen(1, Tfrm_strings::text("sko_2"));
    farbenZuruecksetzen();
    m_favoritenFarbe = Knopffarbe::Rot;
}

void Knopfseiten::gruppeDruecken(int knopf) {
    // knopf counts from 1, and at() throws std::out_of_range for a value outside 1 to 6.
    const Gruppenknopf& g = m_gruppen.at(knopf - 1);
    const int gruppe = g.hinweis.trimmed().toInt();
    // Because von equals bis, seiteFuellen takes the single-group query.
    artikelseiteFuellen(1, gruppe, gruppe, Tfrm_strings::text("sko_1") + QLatin1Char(' ') + g.text);
    farbenZuruecksetzen();
    m_gruppenFarben[knopf - 1] = Knopffarbe::Rot;
}

void Knopfseiten::gruppenRunter() {
    const int alt = m_gruppenPosition;
    // Moves forward one page of six, for example from position 1 to 7.
    gruppenseiteFuellen(alt + kGruppen);
    const bool leer =
        std::all_of(m_gruppen.begin(), m_gruppen.end(), [](const Gruppenknopf& k) { return k.text.isEmpty(); });
    // With the scroll limit on, an empty next page is undone by reading the old page again. With
    // the limit off, the empty page stays, and further presses keep moving forward.
    if (leer && m_e.an(QStringLiteral("cb_argr_scrollbegraenzer.Checked"))) gruppenseiteFuellen(alt);
}

// Going up stops at page 1: position 7 goes to 1, and 1 stays 1.
void Knopfseiten::gruppenHoch() { gruppenseiteFuellen(std::max(1, m_gruppenPosition - kGruppen)); }

void Knopfseiten::artikelRunter() {
    const int alt = m_artikelPosition;
    const QString titel = m_titel;
    auto fuellen = [this, &titel](int s) {
        // m_von tells which kind of page is shown; artikelHoch and auffrischen use the same test
        // to choose the refill.
        if (m_von == kFavoriten) favoritenseiteFuellen(s, titel);
        else artikelseiteFuellen(s, m_von, m_bis, titel);
    };
    fuellen(alt + kArtikel);
    // The same scroll limit applies as for the groups: an empty next article page is undone.
    if (artikelLeer() && m_e.an(QStringLiteral("cb_argr_scrollbegraenzer.Checked"))) fuellen(alt);
}

void Knopfseiten::artikelHoch() {
    const int s = std::max(1, m_artikelPosition - kArtikel);
    if (m_von == kFavoriten) favoritenseiteFuellen(s, m_titel);
    else artikelseiteFuellen(s, m_von, m_bis, m_titel);
}

void Knopfseiten::auffrischen() {
    // gruppenseiteFuellen resets the colours, so the selection colours are saved first and put
    // back after both pages are refilled.
    const int favoriten = m_favoritenFarbe;
    const std::array<int, kGruppen> farben = m_gruppenFarben;
    gruppenseiteFuellen(m_gruppenPosition);
    if (m_von == kFavoriten) favoritenseiteFuellen(m_artikelPosition, m_titel);
    else artikelseiteFuellen(m_artikelPosition, m_von, m_bis, m_titel);
    m_favoritenFarbe = favoriten;
    m_gruppenFarben = farben;
}

} // namespace kasse

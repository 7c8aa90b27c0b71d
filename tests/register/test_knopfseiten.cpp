/*
 * Tests for Knopfseiten, which lays out the register's group and article buttons from
 * Artikelgruppen and Artikelstamm, pages through them and resolves button pictures. Each test
 * fills the main database through the fixture's helpers and then calls start() before reading
 * gruppen(), artikel(), titel() and the colours. Later presses and page moves act on whatever page
 * start() or an earlier move left current.
 */
#include "Testumgebung.h"
#include "data/Tdm_datenbank.h"
#include "register/Knopfseiten.h"
#include "basis/Einstellungen.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace basis;
using namespace data;
using namespace kasse;

namespace {

// A fresh Testumgebung per test; SetUp opens the main database and creates the picture archive
// folder before Knopfseiten is built with that folder.
struct Knoepfe : ::testing::Test {
    Testumgebung u;
    Tdm_datenbank dm;
    Einstellungen e{u.iniDatei()};
    QString bilder;
    std::unique_ptr<Knopfseiten> k;

    void SetUp() override {
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        bilder = u.pfad("daten/BilderArchiv");
        QDir().mkpath(bilder);
        k = std::make_unique<Knopfseiten>(dm, e, bilder);
    }
    // slot becomes Reihenfolge, the button place counted from 1; kasse 0 makes a group that is not
    // a register group.
    void gruppe(int nr, const QString& name, int slot, int kasse = 1) {
        dm.haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge, IstKassaGruppe) values (?, ?, ?, ?)",
                      {nr, name, slot, kasse});
    }
    // Buttontext1 is the article number, so texte() shows numbers; Suchbegriff falls back to the
    // number, and IstFavorit is 1 only when favorit >= 0. Every article gets colour 255 and price
    // 1.5.
    void artikel(const QString& nr, int gruppe, int slot, const QString& such = "", int kasse = 1, int favorit = -1) {
        dm.haupt().ausfuehren("insert into Artikelstamm (Artikel, Name_AR, Artikelgruppe, ReihenfolgeInGruppe, Suchbegriff, "
                      "IstKassaArtikel, IstFavorit, Favoritenreihenfolge, Buttontext1, Buttontext2, ButtonFarbe, Preis1) "
                      "values (?, ?, ?, ?, ?, ?, ?, ?, ?, '', 255, 1.5)",
                      {nr, "Name " + nr, gruppe, slot, such.isEmpty() ? nr : such, kasse, favorit >= 0 ? 1 : 0, favorit,
                       nr});
    }
    QStringList texte() {
        QStringList t;
        for (const Artikelknopf& a : k->artikel()) t << a.text;
        return t;
    }
};

} // namespace

TEST_F(Knoepfe, SlotsWerdenNachSeitengroesseVerteilt) {
    gruppe(5, "Töpferei", 7); // slot 7: second page, first button
    gruppe(6, "Imkerei", 6);  // slot 6: last button of the first page
    gruppe(7, "Versteckt", 2, 0);
    // Slots 28 and 29 straddle a page: A28 is index 27 of the first article page and A29 opens the
    // page at position 29, so a page holds 28 buttons.
    for (auto [nr, slot] : {std::pair{"A1", 1}, {"A28", 28}, {"A29", 29}, {"AX", -1}}) artikel(nr, 5, slot);
    artikel("NK", 5, 2, "", 0); // not sold at the register
    artikel("B", 5, 3, "B");
    artikel("C", 5, 3, "C"); // same slot, later in the sort order: wins

    k->start();
    // Slot 6 lands at index 5, so a group page holds six buttons and index = slot - 1.
    EXPECT_EQ(k->gruppen()[5].text, "Imkerei");
    EXPECT_EQ(k->gruppen()[5].hinweis, "6");
    // Group 7 is not a register group, so slot 2 stays an empty button marked "-1".
    EXPECT_EQ(k->gruppen()[1].hinweis, "-1");
    EXPECT_EQ(k->titel(), "Favoriten");
    EXPECT_EQ(k->favoritenFarbe(), Knopffarbe::Rot);

    // The argument counts buttons from 1 on the current page: 6 presses gruppen()[5], Imkerei.
    k->gruppeDruecken(6);
    EXPECT_EQ(k->titel(), "Artikelgruppe  Imkerei");
    EXPECT_EQ(k->gruppenFarbe(6), Knopffarbe::Rot);
    EXPECT_EQ(k->gruppenFarbe(1), Knopffarbe::Orange);
    EXPECT_EQ(k->favoritenFarbe(), Knopffarbe::Gelb);
    EXPECT_TRUE(texte().join("").isEmpty()); // the articles belong to group 5

    // One group page down moves the position from 1 to 7, where Töpferei (slot 7) is the first
    // button.
    k->gruppenRunter();
    EXPECT_EQ(k->gruppen()[0].text, "Töpferei");
    EXPECT_EQ(k->gruppenPosition(), 7);
    k->gruppeDruecken(1);
    EXPECT_EQ(texte()[0], "A1");
    EXPECT_EQ(texte()[27], "A28");
    EXPECT_EQ(texte()[2], "C");
    EXPECT_EQ(texte()[1], ""); // not sold at the register
    EXPECT_EQ(k->artikel()[0].hinweis, "A1");
    EXPECT_EQ(k->artikel()[0].farbe, 255);
    ASSERT_TRUE(k->artikel()[0].daten.has_value());
    EXPECT_EQ(k->artikel()[0].daten->Artikelpreis_1, 1.5);
    // No article has slot 6: the empty button gets "-1" and silver instead of the stored colour.
    EXPECT_EQ(k->artikel()[5].hinweis, "-1");
    EXPECT_EQ(k->artikel()[5].farbe, Knopffarbe::Silber);
    EXPECT_EQ(k->vonGruppe(), 5);

    k->artikelRunter();
    EXPECT_EQ(k->artikelPosition(), 29);
    EXPECT_EQ(texte()[0], "A29");
    EXPECT_EQ(k->titel(), "Artikelgruppe  Töpferei");
}

TEST_F(Knoepfe, BlaetternMitUndOhneScrollbegrenzer) {
    gruppe(5, "Eins", 1);
    artikel("A1", 5, 1, "", 1, 3);
    k->start();
    EXPECT_EQ(texte()[2], "A1"); // favourite slot 3
    EXPECT_EQ(k->vonGruppe(), Knopfseiten::kFavoriten);

    // Already at position 1: paging up keeps the first page.
    k->artikelHoch();
    EXPECT_EQ(k->artikelPosition(), 1); // the first page stays
    k->gruppenHoch();
    EXPECT_EQ(k->gruppenPosition(), 1);

    // With the scroll limiter not switched off, paging down onto an empty page returns to position
    // 1.
    k->artikelRunter(); // empty page: bounces back
    EXPECT_EQ(k->artikelPosition(), 1);
    EXPECT_EQ(texte()[2], "A1");
    k->gruppenRunter();
    EXPECT_EQ(k->gruppenPosition(), 1);
    EXPECT_EQ(k->gruppen()[0].text, "Eins");

    // Without the limiter, paging goes onto empty pages: articles 1 → 29, groups 1 → 7.
    e.setzen("cb_argr_scrollbegraenzer.Checked", false);
    k->artikelRunter();
    EXPECT_EQ(k->artikelPosition(), 29);
    EXPECT_TRUE(texte().join("").isEmpty());
    k->gruppenRunter();
    EXPECT_EQ(k->gruppenPosition(), 7);
}

TEST_F(Knoepfe, BilderInAnfuehrungszeichenOderImArchiv) {
    QImage bild(4, 4, QImage::Format_RGB32);
    bild.fill(Qt::red);
    ASSERT_TRUE(bild.save(QDir(bilder).filePath("honig.png")));
    const QString absolut = u.pfad("anderswo.png");
    ASSERT_TRUE(bild.save(absolut));
    // Quotes and surrounding spaces are stripped; a bare name is looked up in the archive folder,
    // an absolute path is kept, and a missing or empty name gives "".
    EXPECT_EQ(Knopfseiten::bildpfad("\"honig.png\"", bilder), QDir(bilder).filePath("honig.png"));
    EXPECT_EQ(Knopfseiten::bildpfad(" " + absolut + " ", bilder), absolut);
    EXPECT_EQ(Knopfseiten::bildpfad("fehlt.png", bilder), "");
    EXPECT_EQ(Knopfseiten::bildpfad("", bilder), "");

    gruppe(5, "Eins", 1);
    artikel("A1", 5, 1);
    artikel("A2", 5, 2);
    dm.haupt().ausfuehren("update Artikelstamm set BildAufKasse = 1, Bildpfad = '\"honig.png\"' where Artikel = 'A1'");
    dm.haupt().ausfuehren("update Artikelstamm set BildAufKasse = 1, Bildpfad = 'fehlt.png' where Artikel = 'A2'");
    k->start();
    k->gruppeDruecken(1);
    EXPECT_EQ(k->artikel()[0].bild, QDir(bilder).filePath("honig.png"));
    EXPECT_EQ(k->artikel()[1].bild, "");
    // The setting is read when buttons are built, so the group is pressed again to see it.
    e.setzen("cb_artikelbilder.Checked", false);
    k->gruppeDruecken(1);
    EXPECT_EQ(k->artikel()[0].bild, "");
}

/*
 * Checks the text catalog Tfrm_strings: lookup by id, ids absent from it, and "\r" turned into
 * "\n" for display. It also repeats the checks of the global error handler.
 */
#include "basis/Fehler.h"
#include "shell/KassenAnwendung.h"
#include "basis/Tfrm_strings.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace basis;

TEST(Katalog, TexteNachIdUndZeilenumbruch) {
    const struct {
        const char* id;
        const char* text;
    } faelle[] = {
        {"sm_2", "Verbindung zur Datenbank fehlgeschlagen!"},
        {"sm_24", "Artikel zu Barcode konnte nicht gefunden werden!"},
        {"sm_57", "Artikel  nicht vorhanden!Transaktion wird abgebrochen.Artikel: "},
        {"sm_59", "Barverkaufsnummer ermitteln gescheitert!"},
        {"sko_1", "Artikelgruppe "},
        {"sko_13", "Kasse geschlossen"},
        {"lbl_sonstiges", "GUTSCHRIFT"},
        {"gr_journal_mwst", "MwSt. %"},
        {"lbl_datenbankinitialisieren", "Datenbank für Neustart leeren"},
    };
    // Texts are compared exactly, trailing blanks and double spaces included.
    for (const auto& f : faelle) EXPECT_EQ(Tfrm_strings::text(f.id), QString::fromUtf8(f.text)) << f.id;
    // enthaelt is false for ids that have no entry.
    for (const char* fehlt : {"sm_7", "sm_11", "sm_55", "sko_9"}) EXPECT_FALSE(Tfrm_strings::enthaelt(fehlt)) << fehlt;
    // Each "\r" becomes "\n" and consecutive ones are kept, so "a\rb\r\rc" gives "a\nb\n\nc".
    EXPECT_EQ(Tfrm_strings::anzeigetext("a\rb\r\rc"), "a\nb\n\nc");
}

TEST(GlobalerFehler, TextUndDruckerhinweis) {
    EXPECT_EQ(KassenAnwendung::fehlertext(Fehler("kaputt")), "Fehler\rkaputt");
    EXPECT_EQ(KassenAnwendung::fehlertext(DatenbankFehler("weg")), "DatenbankFehler\rweg");
    // Here the drawing message is expected to get the same leading hint text.
    EXPECT_TRUE(KassenAnwendung::fehlertext(Fehler("Canvas does not allow drawing"))
                    .startsWith("Damit das Programm korrekt funktioniert\rlegen Sie bitte"));
}

TEST(GlobalerFehler, ProgrammLaeuftNachUnbehandeltemFehlerWeiter) {
    qputenv("ORVENPOS_MELDUNGEN", "stderr");
    bool danach = false;
    QTimer::singleShot(0, [] { throw Fehler("unbehandelt"); });
    QTimer::singleShot(10, [&danach] {
        danach = true;
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(danach);
    qunsetenv("ORVENPOS_MELDUNGEN");
}

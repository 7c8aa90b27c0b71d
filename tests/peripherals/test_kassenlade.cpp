/*
 * Tests the cash drawer: the byte code built from the four settings fields ed_esc1 to ed_esc4,
 * which payment buttons open it under which option, and how a missing printer is reported.
 * Testladen supplies the register, its settings through e() and a count of protocol entries. With
 * the printer "PDF", each drawer job lands as a *Lade_oeffnen*.bin file in the backup print
 * folder, and jobs() reads them back in name order, so the tests count and compare jobs by looking
 * at those files.
 */
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "peripherals/Kassenlade.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace basis;
using namespace kasse;

namespace {

struct LadeTest : ::testing::Test {
    Testladen laden;
    // A job file is never removed, so job counts grow across one test.
    QDir druck{laden.u.pfad("daten/Sicherungen/Druck")};

    QList<QByteArray> jobs() {
        QList<QByteArray> inhalt;
        for (const QString& n : druck.entryList({"*Lade_oeffnen*.bin"}, QDir::Files, QDir::Name)) {
            QFile f(druck.filePath(n));
            f.open(QIODevice::ReadOnly);
            inhalt << f.readAll();
        }
        return inhalt;
    }
};

} // namespace

TEST_F(LadeTest, CodeAusDenVierFeldernErreichtDenBondrucker) {
    // The code expected from the fields as Testladen leaves them.
    const QByteArray standard("\x1b\x70\x00\x37\xff", 5);
    EXPECT_EQ(peripherals::Kassenlade::Code(laden.e()), standard);
    // "btn_kassenlade": the raw job on the receipt printer, byte for byte.
    EXPECT_TRUE(laden.kasse().kassenlade().oeffnen());
    ASSERT_EQ(jobs(), QList<QByteArray>{standard});

    // A field that is empty or no integer adds nothing.
    const struct {
        const char *esc1, *esc2, *esc3, *esc4;
        QByteArray code;
    } faelle[] = {
        {"112", "", "x", "255", QByteArray("\x1b\x70\xff", 3)},
        {" 112 ", "1", "25", "250", QByteArray("\x1b\x70\x01\x19\xfa", 5)},
        {"", "", "", "", QByteArray("\x1b", 1)},
    };
    for (const auto& f : faelle) {
        laden.e().setzen("ed_esc1.Text", f.esc1);
        laden.e().setzen("ed_esc2.Text", f.esc2);
        laden.e().setzen("ed_esc3.Text", f.esc3);
        laden.e().setzen("ed_esc4.Text", f.esc4);
        EXPECT_EQ(peripherals::Kassenlade::Code(laden.e()), f.code) << f.esc1 << f.esc2 << f.esc3 << f.esc4;
    }
}

TEST_F(LadeTest, DieVierOptionenDesAbschlusses) {
    laden.artikel("A", 1, 5.00);
    const struct {
        Zahlknopf knopf;
        const char* option; // the one option that opens the drawer for this button
    } faelle[] = {
        {Zahlknopf::Speichern, "cb_kassaoeffnen_speichern.Checked"},
        {Zahlknopf::Bargeld, "cb_kassaoeffnen_bargeld.Checked"},
        {Zahlknopf::Bankomat, "cb_kassaoeffnen_bankomat.Checked"},
        {Zahlknopf::Kreditkarte, "cb_kassaoeffnen_kreditkarte.Checked"},
    };
    const char* alle[] = {"cb_kassaoeffnen_speichern.Checked", "cb_kassaoeffnen_bargeld.Checked",
                          "cb_kassaoeffnen_bankomat.Checked", "cb_kassaoeffnen_kreditkarte.Checked"};
    int erwartet = 0;
    for (const auto& f : faelle) {
        // Every other option on: only the button's own one counts.
        for (const char* x : alle)
            laden.e().setzen(x, QString(x) != f.option);
        laden.erfassen("A", "5");
        laden.kasse().abschliessen(f.knopf);
        EXPECT_EQ(jobs().size(), erwartet) << f.option;
        laden.e().setzen(f.option, true);
        laden.erfassen("A", "5");
        laden.kasse().abschliessen(f.knopf);
        EXPECT_EQ(jobs().size(), ++erwartet) << f.option;
    }
    // A credit note never opens it.
    for (const char* x : alle)
        laden.e().setzen(x, true);
    laden.erfassen("A", "5");
    // All four options are on, yet the credit note adds no job.
    laden.kasse().abschliessen(Zahlknopf::Gutschrift);
    EXPECT_EQ(jobs().size(), erwartet);
}

TEST_F(LadeTest, EinFehlenderDruckerWirdGesagtEinmalUndNichtInEineDateiGeschrieben) {
    peripherals::Kassenlade& lade = laden.kasse().kassenlade();
    QSignalSpy hinweise(&lade, &peripherals::Kassenlade::hinweisGeaendert);
    laden.e().setzen("cb_drucker.Text", "EPSON TM-T88V");
    // Two failed opens, but the hint signal and the protocol entry must each appear only once.
    EXPECT_FALSE(lade.oeffnen());
    EXPECT_FALSE(lade.oeffnen());
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_TRUE(lade.hinweis().startsWith("Kassenlade nicht geöffnet: ")) << qPrintable(lade.hinweis());
    EXPECT_TRUE(lade.hinweis().contains("EPSON TM-T88V")) << qPrintable(lade.hinweis());
    EXPECT_EQ(laden.protokoll("Kassenlade nicht geöffnet: %"), 1);
    EXPECT_EQ(hinweise.size(), 1);

    // Back on a printer that is there: the drawer opens and the status line clears.
    laden.e().setzen("cb_drucker.Text", "PDF");
    EXPECT_TRUE(lade.oeffnen());
    EXPECT_TRUE(lade.hinweis().isEmpty());
    // Clearing the hint counts as a second change, and the PDF printer writes the job file.
    EXPECT_EQ(hinweise.size(), 2);
    EXPECT_EQ(jobs().size(), 1);
}

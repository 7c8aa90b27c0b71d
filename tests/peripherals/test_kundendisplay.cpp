/*
 * Checks the customer display: the 20-column line and amount formatting, the serial path, error
 * logging on that path, the printer path that renders the lines into a PDF, and which lines show
 * at each step of a sale. Pty supplies a device that the register takes in place of a COM port
 * through an environment variable, and it reads back the raw bytes. rahmen builds one expected
 * update, and anzeigeAn switches the display on in the settings handed to Testladen before the
 * register starts. Tests that set a port variable unset it again at their end.
 */
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "peripherals/Kundendisplay.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace basis;
using namespace kasse;
using peripherals::DisplayZeile;

namespace {

// A pseudo-terminal pair: the register writes to the slave as to a serial
// port; the test reads what arrives at the master, byte for byte.
struct Pty {
    // -1 marks an end that was not opened, so the destructor closes only the ends that openpty
    // filled.
    int master = -1, slave = -1;
    QString name;
    Pty() {
        char n[256] = {};
        // n receives the slave's device path. If openpty fails, name stays empty, and the serial
        // test stops on that at once.
        if (::openpty(&master, &slave, n, nullptr, nullptr) != 0) return;
        name = QString::fromLocal8Bit(n);
        // Raw mode on the slave makes the bytes arrive exactly as written, with no translation of
        // carriage returns or control bytes. Without it the byte-for-byte comparisons could not
        // match.
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    // Everything sent so far.
    QByteArray lesen() {
        // Reads until 50 ms pass with nothing new, so each call returns everything written since
        // the last call, or an empty array if nothing came. The master is non-blocking, so read
        // never hangs.
        QByteArray alles;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char puffer[512];
            const ssize_t n = ::read(master, puffer, sizeof puffer);
            // 0 or -1 (no data at the moment, or an error) ends the read with what was gathered.
            if (n <= 0) break;
            alles.append(puffer, n);
        }
        return alles;
    }
};

// One expected display update: a carriage return, then the two lines, 41 bytes in all. The size
// checks catch a mistyped expectation in the test itself rather than letting it show up as a
// puzzling mismatch.
QByteArray rahmen(const char* zeile1, const char* zeile2) {
    const QByteArray z1(zeile1), z2(zeile2);
    EXPECT_EQ(z1.size(), 20) << zeile1;
    EXPECT_EQ(z2.size(), 20) << zeile2;
    return QByteArray("\r") + z1 + z2;
}

// The first key turns the display on. As the tests use it, the second chooses the serial path
// (true) or the printer path (false).
void anzeigeAn(Einstellungen& e, bool seriell) {
    e.setzen("sw_display.StateOn", true);
    e.setzen("cb_glancetronkundendisplayverwenden.Checked", seriell);
}

} // namespace

// Each case gives the left text, the right text and the 20-column line expected. The right text is
// aligned to column 20: "Gesamt:" has 7 characters and "12,50" has 5, so 8 blanks lie between
// them. Umlauts and ß become two letters before fitting, so "Grüße"/"Straße" become 7 + 7 letters
// with 6 blanks. In "x y" over 20 letters, x lands on column 18 (replacing R), the blank at 19
// lets S show, and y replaces T.
TEST(Kundendisplay, ZeilenformatMitUmlautenZwanzigSpaltenUndRechtsGewinnt) {
    const struct {
        const char *links, *rechts, *zeile;
    } faelle[] = {
        {"Gesamt:", "12,50", "Gesamt:        12,50"},
        {"Eine Zeile mit 25 Zeich", "", "Eine Zeile mit 25 Ze"},
        {"+ ", "Äpfel", "+             Aepfel"},
        {"Grüße", "Straße", "Gruesse      Strasse"},
        {"ÄÖÜ", "", "AeOeUe              "},
        // Where both meet the right text wins, but its own blanks let the left show through.
        {"ABCDEFGHIJKLMNOP", "12345", "ABCDEFGHIJKLMNO12345"},
        {"ABCDEFGHIJKLMNOPQRST", "x y", "ABCDEFGHIJKLMNOPQxSy"},
        // The last 20 characters of the right text, then its blanks trimmed.
        {"", "  123456789012345678901234  ", "  789012345678901234"},
        {"Gesamt:", "1.234.567,89", "Gesamt: 1.234.567,89"},
        {"", "", "                    "},
    };
    // The failure message names both inputs, so a broken case can be told from the others.
    for (const auto& f : faelle)
        EXPECT_EQ(DisplayZeile(QString::fromUtf8(f.links), QString::fromUtf8(f.rechts)),
                  QString::fromUtf8(f.zeile))
            << f.links << " / " << f.rechts;
    // Amounts get dots as thousands separators and two decimals, and the sign is kept: -1234,5
    // gives "-1.234,50".
    EXPECT_EQ(peripherals::DisplayBetrag(G("-1234,5")), "-1.234,50");
}

TEST(Kundendisplay, SeriellerWegSendetWagenruecklaufUndVierzigZeichenVomStartBisZumRueckgeld) {
    Pty pty;
    ASSERT_FALSE(pty.name.isEmpty());
    // The port variable points at the pty, so opening COM5 reaches the test's terminal and every
    // byte can be checked.
    qputenv("ORVENPOS_COM5", pty.name.toLocal8Bit());
    // Settings are applied before the register starts, so the port, speed and mode are in force
    // from start-up on.
    Testladen laden([](Einstellungen& e) {
        anzeigeAn(e, true);
        e.setzen("cb_glancetroncomport.ItemIndex", 4); // "COM5"
        e.setzen("ed_baude.ItemIndex", 12);            // 115200
        e.setzen("cb_epsonanglancetron.Checked", true);
    });
    // Start-up: the cursor goes off.
    EXPECT_EQ(pty.lesen(), QByteArray("\r\x1f\x43", 3) + QByteArray(1, '\0') + QByteArray(37, ' '));

    // The second article's name has blanks around it. The expected line at the second scan shows
    // them trimmed: "+", 8 blanks, then the 11 letters of "Schwarzbrot".
    laden.artikel("APF", 1, 2.50, "4000000000017", "Äpfel");
    laden.artikel("BRO", 2, 3.20, "4000000000024", "  Schwarzbrot  ");
    Verkauf& v = laden.verkauf();
    v.BarcodeEingeben("4000000000017");
    // The first scan of a sale sends two frames: the greeting as the sale begins, then the
    // position line with the total 2,50.
    EXPECT_EQ(pty.lesen(), rahmen("       Welcome      ", "                    ") +
                               rahmen("+             Aepfel", "Gesamt:         2,50"));
    v.BarcodeEingeben("4000000000024");
    // 2,50 + 3,20 = 5,70.
    EXPECT_EQ(pty.lesen(), rahmen("+        Schwarzbrot", "Gesamt:         5,70"));
    v.Geldtaste(G("10"));
    // 10 given minus 5,70 leaves 4,30 in change.
    EXPECT_EQ(pty.lesen(), rahmen("Rueck:          4,30", "Gesamt:         5,70"));
    // The completed sale leaves the change on the display.
    laden.kasse().abschliessen(Zahlknopf::Bargeld);
    // Completing the sale sends nothing, so the change line stays on the display.
    EXPECT_EQ(pty.lesen(), QByteArray());
    EXPECT_EQ(laden.zeilen().size(), 2);

    // The pattern uses % wildcards. A clean run on the serial path logs no display error.
    EXPECT_EQ(laden.protokoll("Fehler Kundendisplay%"), 0);
    laden.kasse().schliessen();
    // Closing the register sends one more frame, padded to 20 columns.
    EXPECT_EQ(pty.lesen(), rahmen("Kasse geschlossen   ", "                    "));
    qunsetenv("ORVENPOS_COM5");
}

TEST(Kundendisplay, FehlerDesSeriellenWegsNurImProtokollEinmalJeGrund) {
    // The variable points at a path that does not exist, so opening the port fails.
    qputenv("ORVENPOS_COM3", "/nicht/da/tty");
    Testladen laden([](Einstellungen& e) {
        anzeigeAn(e, true);
        e.setzen("cb_glancetroncomport.ItemIndex", 2);
    });
    laden.artikel("A", 1, 1.00, "4000000000031");
    laden.verkauf().BarcodeEingeben("4000000000031");
    laden.verkauf().BarcodeEingeben("4000000000031");
    // The display failure does not stop the sale: both scans become positions.
    EXPECT_EQ(laden.verkauf().positionen().size(), 2);
    // Two failed updates for the same reason leave one log entry.
    EXPECT_EQ(laden.protokoll("Fehler Kundendisplay Glancetron: %/nicht/da/tty%"), 1);

    // Five data bits work, 9 do not: another reason, said once more.
    laden.e().setzen("ed_databits.ItemIndex", 9);
    // The next update fails for a new reason, which is logged once more.
    laden.verkauf().Geldtaste(G("5"));
    EXPECT_EQ(laden.protokoll("Fehler Kundendisplay Glancetron: 9 Datenbits%"), 1);
    qunsetenv("ORVENPOS_COM3");
}

// Printer path: the display lines are rendered through the report machinery instead of being sent
// to a port.
TEST(Kundendisplay, DruckerwegUeberDieBerichtsmaschineNurOhneDefault) {
    Testladen laden([](Einstellungen& e) { anzeigeAn(e, false); });
    laden.artikel("A", 1, 12.50, "4000000000031", "Müsli");
    // The folder where printing to the "PDF" printer leaves its files.
    const QDir druck(laden.u.pfad("daten/Sicherungen/Druck"));
    // "Default": the display printer is not set up, nothing prints.
    laden.verkauf().BarcodeEingeben("4000000000031");
    EXPECT_TRUE(druck.entryList({"*.pdf"}, QDir::Files).isEmpty());

    // Naming the "PDF" printer makes the next update write a file whose name contains
    // "Kundendisplay".
    laden.e().setzen("cb_drucker_kd.Text", "PDF");
    // A second scan of the 12,50 article makes the total 25,00.
    laden.verkauf().BarcodeEingeben("4000000000031");
    const QStringList pdfs = druck.entryList({"*Kundendisplay*.pdf"}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    QProcess p;
    // Layout mode keeps the blanks between the left and right texts, so the regular expressions
    // can check both parts of a line.
    p.start("pdftotext", {"-layout", druck.filePath(pdfs.first()), "-"});
    // Waits at most 10 s for the text extraction.
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("\\+ +Muesli"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QRegularExpression("Gesamt: +25,00"))) << qPrintable(text);
    // The layout came from the program folder's copy, the file is the shop's own.
    EXPECT_TRUE(QFile::exists(laden.u.pfad("daten/Reports/Kundendisplay.json")));

    // A display printer that is not installed: said in the log, not printed to a file.
    laden.e().setzen("cb_drucker_kd.Text", "Epson DM-D110");
    // The printer named is not installed, so the file count stays at 1 and exactly one display
    // error is logged.
    laden.verkauf().Geldtaste(G("50"));
    EXPECT_EQ(druck.entryList({"*Kundendisplay*.pdf"}, QDir::Files).size(), 1);
    EXPECT_EQ(laden.protokoll("Fehler Kundendisplay: %"), 1);
}

// Follows the display lines through a whole sale, a cancellation, a saved sale, the greeting
// timer, the greeting switched off, and the display switched off.
TEST(Kundendisplay, WasDasDisplayWannZeigt) {
    Testladen laden([](Einstellungen& e) {
        anzeigeAn(e, false);
        e.setzen("ed_display1.Text", "  Willkommen!");
        e.setzen("ed_display2.Text", "Laden am Eck");
        e.setzen("cb_displaywelcome.Checked", true);
        // This value becomes the greeting timer's interval in seconds (1000 ms is checked below).
        e.setzen("se_display.Value", 1);
    });
    laden.artikel("A", 1, 3.00, "4000000000031", "Tee");
    peripherals::Kundendisplay& d = laden.kasse().kundendisplay();
    Verkauf& v = laden.verkauf();
    // The greeting texts are padded to 20 columns, and leading blanks are kept.
    const QString willkommen1 = "  Willkommen!       ", willkommen2 = "Laden am Eck        ";
    const struct {
        const char* schritt;
        std::function<void()> tun;
        QString zeile1, zeile2;
    } ablauf[] = {
        {"Artikel", [&] { v.BarcodeEingeben("4000000000031"); }, "+                Tee",
         "Gesamt:         3,00"},
        {"Menge", [&] { laden.tippen("3", Taste::Menge); }, "                    ", "Gesamt:         9,00"},
        {"Gegeben", [&] { v.Geldtaste(G("10")); }, "Rueck:          1,00", "Gesamt:         9,00"},
        {"Abbrechen", [&] { v.Abbrechen("x"); }, willkommen1, willkommen2},
        {"wieder ein Artikel", [&] { v.BarcodeEingeben("4000000000031"); }, "+                Tee",
         "Gesamt:         3,00"},
        {"gespeichert: bleibt", [&] { laden.kasse().abschliessen(Zahlknopf::Speichern); },
         "+                Tee", "Gesamt:         3,00"},
    };
    // Each step runs in turn, and the lines are compared after it. The failure message names the
    // step.
    for (const auto& s : ablauf) {
        s.tun();
        EXPECT_EQ(d.zeilen(), QStringList({s.zeile1, s.zeile2})) << s.schritt;
    }
    // After the delay the welcome texts come back by themselves.
    EXPECT_TRUE(d.willkommenTimer().isActive());
    EXPECT_EQ(d.willkommenTimer().interval(), 1000);
    // Waits up to 3 s for the greeting to return on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.zeilen() == QStringList({willkommen1, willkommen2}); }, 3000));

    // Without the welcome texts in use: "neuer Barverkauf", and no timer after a sale.
    laden.e().setzen("ed_display1.Visible", false);
    v.NeuerVerkauf();
    EXPECT_EQ(d.zeilen(), QStringList({"neuer Barverkauf    ", "                    "}));
    v.BarcodeEingeben("4000000000031");
    laden.kasse().abschliessen(Zahlknopf::Speichern);
    EXPECT_FALSE(d.willkommenTimer().isActive());

    // Switched off: nothing is sent at all.
    laden.e().setzen("sw_display.StateOn", false);
    v.Abbrechen("x");
    EXPECT_EQ(d.zeilen().first(), "+                Tee");
    // Switched back on, closing the register shows the closing lines again.
    laden.e().setzen("sw_display.StateOn", true);
    laden.kasse().schliessen();
    EXPECT_EQ(d.zeilen(), QStringList({"Kasse geschlossen   ", "                    "}));
}

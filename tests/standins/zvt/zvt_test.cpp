// Runs the built card-terminal driver the way the register does: job into the shared
// GUB/ZVT settings file, start without parameters, read exit code and "ErgebnisText".

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kTreiber = QStringLiteral(ORVENPOS_BIN_DIR "/orvenpos-zvt");

struct Lauf {
    int code = -1;
    qint64 ms = 0;
    QByteArray fehler;
};

// Waits up to 30 s. On a timeout or a crash it kills and reaps the process and returns a Lauf with
// only fehler set, so code stays -1 and no expected exit code can match. The time is read from a
// timer started before launch, so ms includes start-up; in the concurrency test one shared timer
// gives each run the time since the common start.
Lauf warten(QProcess& p, const QElapsedTimer& uhr) {
    Lauf l;
    // waitForFinished is false on timeout, and a CrashExit leaves exitCode meaningless, so both
    // count as failure.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        // Waiting after kill reaps the process before the QProcess is used again or destroyed.
        p.waitForFinished();
        l.fehler = "abgestürzt oder hängt";
        return l;
    }
    l.code = p.exitCode();
    l.ms = uhr.elapsed();
    // Stderr is kept so that failed expectations can print the driver's own message next to the
    // code.
    l.fehler = p.readAllStandardError();
    return l;
}

// A missing or unreadable file yields an empty array, so steuerinhalt and journal read as empty
// instead of failing.
QByteArray lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first because the data folder of a ZvtOrt case does not exist yet. An
// ASSERT here returns only from this helper; the calling test goes on.
void schreiben(const QString& pfad, const QByteArray& inhalt) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pfad).absolutePath()));
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// A value to write, or to remove when the variant is null.
using Werte = std::vector<std::pair<QString, QVariant>>;

// Base payment job: Funktion 0 appears as "Zahlung" in the journal, and Betrag 1250 is in cents
// (refusal texts say "Cent"), i.e. 12.50.
const Werte kZahlung{{"Funktion", 0}, {"Betrag", 1250}, {"COM", "COM1"}, {"KasseNr", 1}, {"Kassedruck", 0}};

// Fixture giving every test its own temporary folder, environment, job INI and data folder; the
// member paths must match where the environment leads the driver.
class ZvtTreiber : public ::testing::Test {
  protected:
    // The three variables inherited from the caller's shell are removed first, so only the values
    // set here decide where the driver looks: konfig/GUB/ZVT.ini for the job and daten for the
    // control file and journal, the same paths as the ini and steuerdatei members.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"ORVENPOS_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            env.remove(name);
        env.insert("HOME", tmp.filePath("benutzer"));
        env.insert("XDG_CONFIG_HOME", tmp.filePath("konfig"));
        env.insert("ORVENPOS_HOME", daten);
        ASSERT_TRUE(QDir().mkpath(daten));
    }

    // Starts the driver without waiting for its end, so several can run at once. The QProcess is
    // owned by prozesse and lives until the fixture ends. EXPECT is used because gtest's ASSERT
    // needs a void function.
    QProcess* starten(const QStringList& args = {}) {
        auto* p = new QProcess;
        prozesse.emplace_back(p);
        p->setProcessEnvironment(env);
        p->start(kTreiber, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    // Starts the timer just before launch, so the measured ms covers the whole run as the register
    // sees it.
    Lauf lauf(const QStringList& args = {}) {
        QElapsedTimer uhr;
        uhr.start();
        return warten(*starten(args), uhr);
    }

    // Writes values as the register does: integers as integers, into the existing key.
    void auftrag(const Werte& werte, const Werte& aenderungen = {}) {
        QSettings s(ini, QSettings::IniFormat);
        for (const auto* liste : {&werte, &aenderungen}) {
            for (const auto& [name, wert] : *liste) {
                if (wert.isNull())
                    s.remove(name);
                else
                    s.setValue(name, wert);
            }
        }
        // Flushes to disk before the driver starts; the status check stops the test if the job
        // could not be written.
        s.sync();
        ASSERT_EQ(s.status(), QSettings::NoError);
    }
    // Opens a fresh QSettings each time, so values the driver process wrote since the last read
    // are seen.
    QVariant wert(const QString& name) const { return QSettings(ini, QSettings::IniFormat).value(name); }
    QString ergebnisText() const { return wert("ErgebnisText").toString(); }

    // Overwrites ZVT_TERMINAL.TXT, which scripts the simulated terminal through lines such as
    // "antwort", "dauer" and "zeitlimit".
    void steuerung(const QByteArray& text) { schreiben(steuerdatei, text); }
    QString steuerinhalt() const { return QString::fromUtf8(lesen(steuerdatei)); }

    // Journal lines split into their nine fields (the text may hold the separator).
    std::vector<QStringList> journal() const {
        std::vector<QStringList> zeilen;
        for (const QString& z :
             QString::fromUtf8(lesen(daten + "/ZVT_JOURNAL.TXT")).split('\n', Qt::SkipEmptyParts)) {
            QStringList felder;
            for (int i = 0; i < 8; ++i)
                felder << z.section(';', i, i);
            felder << z.section(';', 8);
            zeilen.push_back(felder);
        }
        return zeilen;
    }

    // tmp must be declared before daten, ini and steuerdatei, because members are initialised in
    // declaration order and those paths are built from it.
    QTemporaryDir tmp;
    QProcessEnvironment env;
    const QString daten = tmp.filePath("daten");
    const QString ini = tmp.filePath("konfig/GUB/ZVT.ini");
    const QString steuerdatei = daten + "/ZVT_TERMINAL.TXT";
    // Declared last, so it is destroyed first and the processes go before tmp deletes their
    // folder.
    std::vector<std::unique_ptr<QProcess>> prozesse;
};

// Install writes an absolute START path and keeps existing keys. Starting START without arguments
// pays. Uninstall deletes the INI. A run with no job gives 5 without recreating it, a second
// uninstall still gives 0, and an unknown option gives 9.
TEST_F(ZvtTreiber, InstallationSchreibtStartUndDeinstallationEntferntDenSchluessel) {
    auftrag({{"Betrag", 990}});
    ASSERT_EQ(lauf({"--installieren"}).code, 0);
    const QString start = wert("START").toString();
    // Canonical paths are compared so a relative or symlinked build folder still matches.
    EXPECT_EQ(QFileInfo(start).canonicalFilePath(), QFileInfo(kTreiber).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(start).isAbsolute());
    EXPECT_EQ(wert("Betrag").toInt(), 990) << "installing keeps the values already there";

    // The register runs whatever "START" names, without parameters.
    auftrag(kZahlung);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(start, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(ergebnisText(), "Zahlung erfolgt");

    ASSERT_EQ(lauf({"--deinstallieren"}).code, 0);
    EXPECT_FALSE(QFileInfo::exists(ini));
    const Lauf ohne = lauf();
    EXPECT_EQ(ohne.code, 5);
    EXPECT_FALSE(QFileInfo::exists(ini)) << "a run without a job must not install the driver";
    // Only the payment and the job-less run are journaled, not the install or uninstall runs;
    // field 7 of the second is its exit code 5.
    ASSERT_EQ(journal().size(), 2u);
    EXPECT_EQ(journal()[1][7], "5");
    EXPECT_EQ(lauf({"--deinstallieren"}).code, 0);
    EXPECT_EQ(lauf({"--gibtsnicht"}).code, 9);
}

TEST_F(ZvtTreiber, GenehmigteZahlungStehtImJournalUndLaesstDenAuftragStehen) {
    auftrag({{"Funktion", 0},
             {"Betrag", 1250},
             {"COM", "LAN"},
             {"IP", "192.168.0.50"},
             {"Port", 22000},
             {"KasseNr", 3},
             {"Kassedruck", 1},
             {"Dialog", 1}});
    // The journal time of the first run must be no earlier than one second before it started.
    const QDateTime vorher = QDateTime::currentDateTime().addSecs(-1);
    const Lauf l = lauf();
    ASSERT_EQ(l.code, 0) << l.fehler.constData();
    EXPECT_EQ(ergebnisText(), "Zahlung erfolgt");
    EXPECT_EQ(wert("Funktion").toInt(), 0);
    EXPECT_EQ(wert("Betrag").toInt(), 1250);

    // Changes only three keys; KasseNr 3 and Dialog 1 stay from the first job and show up in its
    // journal line.
    auftrag({{"Betrag", 99}, {"COM", "COM2"}, {"Kassedruck", 0}});
    ASSERT_EQ(lauf().code, 0);

    // The end-of-day cut leaves the amount of the last payment in the key; it is no charge.
    auftrag({{"Funktion", 2}});
    ASSERT_EQ(lauf().code, 0);
    EXPECT_EQ(ergebnisText(), "Kassenschnitt erfolgt");

    const auto zeilen = journal();
    ASSERT_EQ(zeilen.size(), 3u);
    const QDateTime zeit = QDateTime::fromString(zeilen[0][0], Qt::ISODateWithMs);
    ASSERT_TRUE(zeit.isValid()) << qPrintable(zeilen[0][0]);
    EXPECT_GE(zeit, vorher);
    EXPECT_EQ(zeilen[0].mid(1), (QStringList{"Zahlung", "1250", "LAN 192.168.0.50:22000", "3", "1", "1", "0",
                                             "Zahlung erfolgt"}));
    // "Dialog" is never written as 0: the 1 of the earlier job stays.
    EXPECT_EQ(zeilen[1].mid(1),
              (QStringList{"Zahlung", "99", "COM2", "3", "0", "1", "0", "Zahlung erfolgt"}));
    EXPECT_EQ(zeilen[2].mid(1),
              (QStringList{"Kassenschnitt", "", "COM2", "3", "", "", "0", "Kassenschnitt erfolgt"}));
}

// Counted lines ("xN") are used up only by jobs that reach the terminal. Each use rewrites the
// line with N one lower; at zero the line is dropped. The comment is kept, but its spacing is
// rewritten, as the expected text shows.
TEST_F(ZvtTreiber, EinmaligeZeilenWerdenNurVonAuftraegenAmTerminalVerbraucht) {
    steuerung("# Kasse 1\n"
              "antwort = abgelehnt Karte gesperrt x2   # zweimal\n"
              "antwort = abbruch x1\n"
              "dauer = 0\n");
    auftrag(kZahlung);

    EXPECT_EQ(lauf().code, 1);
    EXPECT_EQ(ergebnisText(), "Karte gesperrt");
    EXPECT_EQ(steuerinhalt(), "# Kasse 1\n"
                              "antwort = abgelehnt Karte gesperrt x1 # zweimal\n"
                              "antwort = abbruch x1\n"
                              "dauer = 0\n");

    // Refused before the terminal is asked: nothing is used up.
    auftrag(kZahlung, {{"Betrag", QVariant()}});
    EXPECT_EQ(lauf().code, 5);
    auftrag(kZahlung, {{"COM", "LAN"}, {"IP", ""}, {"Port", 22000}});
    EXPECT_EQ(lauf().code, 2);
    EXPECT_EQ(steuerinhalt(), "# Kasse 1\n"
                              "antwort = abgelehnt Karte gesperrt x1 # zweimal\n"
                              "antwort = abbruch x1\n"
                              "dauer = 0\n");

    // The end-of-day cut uses the general "antwort" lines too.
    auftrag(kZahlung, {{"Funktion", 2}});
    EXPECT_EQ(lauf().code, 1);
    EXPECT_EQ(steuerinhalt(), "# Kasse 1\nantwort = abbruch x1\ndauer = 0\n");

    auftrag(kZahlung);
    EXPECT_EQ(lauf().code, 3);
    EXPECT_EQ(steuerinhalt(), "# Kasse 1\ndauer = 0\n");
    EXPECT_EQ(lauf().code, 0);

    std::vector<int> codes;
    for (const auto& z : journal())
        codes.push_back(z[7].toInt());
    // Every run is journaled, refused ones included, in the order they ran.
    EXPECT_EQ(codes, (std::vector<int>{1, 5, 2, 1, 3, 0}));
}

// Eight drivers are started before any is awaited. Because "dauer = 0.2" slows each answer, the
// runs overlap. Exactly one may take the single reject line. All eight journal lines must arrive
// whole, and the used-up line must be gone from the file.
TEST_F(ZvtTreiber, GleichzeitigeTreiberVerlierenKeineZeileUndTeilenEinmaligeZeilen) {
    steuerung("antwort = abgelehnt Nur einmal x1\ndauer = 0.2\n");
    auftrag(kZahlung);
    constexpr int kAnzahl = 8;
    std::vector<QProcess*> laeufe;
    for (int i = 0; i < kAnzahl; ++i)
        laeufe.push_back(starten());
    QElapsedTimer uhr;
    uhr.start();
    std::vector<int> codes;
    for (QProcess* p : laeufe)
        codes.push_back(warten(*p, uhr).code);

    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), kAnzahl - 1);
    const auto zeilen = journal();
    ASSERT_EQ(int(zeilen.size()), kAnzahl);
    int abgelehnt = 0;
    for (const auto& z : zeilen) {
        EXPECT_TRUE(QDateTime::fromString(z[0], Qt::ISODateWithMs).isValid()) << qPrintable(z.join(';'));
        // Fields 1 to 6 are the same for every run; only the code and text tell the rejected run
        // apart.
        EXPECT_EQ(z.mid(1, 6), (QStringList{"Zahlung", "1250", "COM1", "1", "0", "0"}));
        // The bool adds 1 only for a line with both code 1 and the scripted text.
        abgelehnt += z[7] == "1" && z[8] == "Nur einmal";
    }
    EXPECT_EQ(abgelehnt, 1);
    EXPECT_EQ(steuerinhalt(), "dauer = 0.2\n");
}

// One job against one control file; the base job is a payment of 12.50 on COM1.
struct Fall {
    const char* name;
    Werte aenderungen;
    // A null array (from {}) writes no control file. A "" literal builds an empty but non-null
    // array, so those cases write an empty file.
    QByteArray steuerung;
    int code;
    QString text; // the whole "ErgebnisText", or a part of it
    // When false, text only has to occur somewhere in "ErgebnisText".
    bool genau = true;
    qint64 mindestensMs = 0;
    // The default upper bound stays below warten's 30 s timeout, so a slow run fails here with its
    // real time.
    qint64 hoechstensMs = 20000;
};

// Lets gtest print only the case name in failure messages instead of the struct's bytes.
void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.name;
}

class ZvtFall : public ZvtTreiber, public ::testing::WithParamInterface<Fall> {};

// Besides code, text and time bounds, it checks that the single journal line holds the same code
// and the exact text written to the INI.
TEST_P(ZvtFall, EndetMitCodeUndErgebnisText) {
    const Fall& f = GetParam();
    auftrag(kZahlung, f.aenderungen);
    if (!f.steuerung.isNull()) steuerung(f.steuerung);
    const Lauf l = lauf();

    EXPECT_EQ(l.code, f.code) << l.fehler.constData();
    if (f.genau)
        EXPECT_EQ(ergebnisText(), f.text);
    else
        EXPECT_TRUE(ergebnisText().contains(f.text)) << qPrintable(ergebnisText());
    EXPECT_GE(l.ms, f.mindestensMs);
    EXPECT_LT(l.ms, f.hoechstensMs);
    const auto zeilen = journal();
    ASSERT_EQ(zeilen.size(), 1u);
    EXPECT_EQ(zeilen[0][7], QString::number(f.code));
    EXPECT_EQ(zeilen[0][8], ergebnisText());
}

// A default QVariant is null, so auftrag removes the key and the job lacks it.
const QVariant kFehlt;

// The lambda makes each Fall's name the test name, so names must be unique and use only letters,
// digits and underscores. Zeitlimit_vor_Antwort: the answer takes 3 s but the limit is 0.2 s, so
// code 4 must come after at least 200 ms and under 2900 ms, before the answer could arrive; its
// text writes the limit with a decimal comma.
INSTANTIATE_TEST_SUITE_P(
    Zvt, ZvtFall,
    ::testing::Values(
        // The terminal's answers.
        Fall{"genehmigt_ohne_Steuerdatei", {}, {}, 0, "Zahlung erfolgt"},
        Fall{"abgelehnt_mit_Text", {}, "antwort = abgelehnt Karte gesperrt\n", 1, "Karte gesperrt"},
        Fall{"abgelehnt_ohne_Text", {}, "antwort = abgelehnt", 1, "Zahlung abgelehnt"},
        Fall{"Abbruch_durch_Kunden", {}, "antwort = abbruch\n", 3, "Abbruch durch Kunden"},
        Fall{"unerreichbar",
             {{"COM", "COM3"}},
             "antwort = unerreichbar\n",
             2,
             "Terminal nicht erreichbar (COM3)"},
        Fall{"beliebiger_Code", {}, "antwort = code 3 Karte abgelehnt\n", 3, "Karte abgelehnt"},
        Fall{"Zahlungszeile_vor_allgemeiner",
             {},
             "kassenschnitt = abgelehnt\nzahlung = abbruch\nantwort = genehmigt\n",
             3,
             "Abbruch durch Kunden"},
        Fall{"Zeitlimit_vor_Antwort",
             {},
             "dauer = 3\nzeitlimit = 0.2\n",
             4,
             "Zeitüberschreitung: keine Antwort vom Terminal (COM1) nach 0,2 s",
             true,
             200,
             2900},
        Fall{"Antwort_innerhalb_Zeitlimit",
             {},
             "dauer = 0.3\nzeitlimit = 5\n",
             0,
             "Zahlung erfolgt",
             true,
             300},
        // Connections.
        Fall{"seriell_COM3", {{"COM", "COM3"}}, "", 0, "Zahlung erfolgt"},
        Fall{"seriell_klein_com20", {{"COM", "com20"}}, "", 0, "Zahlung erfolgt"},
        Fall{"seriell_COM21", {{"COM", "COM21"}}, "", 5, "\"COM\" = \"COM21\"", false},
        Fall{"seriell_COM0", {{"COM", "COM0"}}, "", 5, "\"COM\" = \"COM0\"", false},
        Fall{"COM_fehlt", {{"COM", kFehlt}}, "", 5, "Ungültiger Auftrag: \"COM\" fehlt"},
        Fall{"LAN", {{"COM", "LAN"}, {"IP", "10.0.0.7"}, {"Port", 22000}}, "", 0, "Zahlung erfolgt"},
        Fall{"LAN_unerreichbar",
             {{"COM", "LAN"}, {"IP", "10.0.0.7"}, {"Port", 22000}},
             "antwort = unerreichbar",
             2,
             "Terminal nicht erreichbar (LAN 10.0.0.7:22000)"},
        Fall{"LAN_ohne_IP", {{"COM", "LAN"}, {"Port", 22000}}, "", 5, "\"IP\" fehlt", false},
        Fall{
            "LAN_leere_IP", {{"COM", "LAN"}, {"IP", " "}, {"Port", 22000}}, "", 2, "keine IP-Adresse", false},
        Fall{"LAN_ohne_Port", {{"COM", "LAN"}, {"IP", "10.0.0.7"}}, "", 5, "\"Port\" fehlt", false},
        Fall{"LAN_Port_0",
             {{"COM", "LAN"}, {"IP", "10.0.0.7"}, {"Port", 0}},
             "",
             2,
             "Port 0 ist ungültig",
             false},
        Fall{"LAN_Port_65536",
             {{"COM", "LAN"}, {"IP", "10.0.0.7"}, {"Port", 65536}},
             "",
             2,
             "Port 65536 ist ungültig",
             false},
        Fall{"LAN_Port_kein_Wert",
             {{"COM", "LAN"}, {"IP", "10.0.0.7"}, {"Port", "abc"}},
             "",
             5,
             "\"Port\"",
             false},
        // Jobs the driver refuses.
        Fall{"Betrag_fehlt", {{"Betrag", kFehlt}}, "", 5, "Ungültiger Auftrag: \"Betrag\" fehlt"},
        Fall{"Betrag_mit_Komma", {{"Betrag", "12,50"}}, "", 5, "\"12,50\" ist keine ganze Zahl", false},
        Fall{"Betrag_null", {{"Betrag", 0}}, "", 5, "\"Betrag\" = 0 Cent", false},
        Fall{"Betrag_negativ", {{"Betrag", -500}}, "", 5, "\"Betrag\" = -500 Cent", false},
        Fall{"Betrag_ueber_32_Bit", {{"Betrag", "2147483648"}}, "", 5, "\"Betrag\"", false},
        Fall{"Funktion_7", {{"Funktion", 7}}, "", 5, "\"Funktion\" = 7 ist unbekannt", false},
        Fall{"Funktion_fehlt", {{"Funktion", kFehlt}}, "", 5, "Ungültiger Auftrag: \"Funktion\" fehlt"},
        Fall{"KasseNr_fehlt", {{"KasseNr", kFehlt}}, "", 5, "\"KasseNr\" fehlt", false},
        Fall{"Kassedruck_2", {{"Kassedruck", 2}}, "", 5, "\"Kassedruck\" = 2", false},
        Fall{"Auftrag_vor_Steuerdatei_geprueft",
             {{"Funktion", 7}},
             "antwort = vielleicht",
             5,
             "\"Funktion\"",
             false},
        // End-of-day cut: no amount needed, payment lines do not apply.
        Fall{"Kassenschnitt",
             {{"Funktion", 2}, {"Betrag", kFehlt}, {"Kassedruck", kFehlt}},
             "",
             0,
             "Kassenschnitt erfolgt"},
        Fall{"Kassenschnitt_eigene_Zeile",
             {{"Funktion", 2}},
             "zahlung = abgelehnt\nkassenschnitt = unerreichbar\n",
             2,
             "Terminal nicht erreichbar (COM1)"},
        Fall{"Kassenschnitt_ohne_Zahlungszeile",
             {{"Funktion", 2}},
             "zahlung = abgelehnt\n",
             0,
             "Kassenschnitt erfolgt"},
        // A control file we cannot use.
        Fall{"Steuerdatei_unbekannte_Antwort",
             {},
             "antwort = vielleicht\n",
             6,
             "Zeile 1: unbekannte Antwort",
             false},
        Fall{"Steuerdatei_Tippfehler",
             {},
             "# ok\nantowrt = abgelehnt\n",
             6,
             "Zeile 2: unbekannte Einstellung",
             false},
        Fall{"Steuerdatei_negative_Dauer", {}, "dauer = -1\n", 6, "\"dauer\"", false},
        Fall{"Steuerdatei_Zaehler_0", {}, "antwort = abgelehnt x0\n", 6, "x0", false},
        Fall{"Steuerdatei_Fehler_in_fremder_Zeile", {}, "kassenschnitt = vielleicht\n", 6, "Zeile 1", false}),
    [](const ::testing::TestParamInfo<Fall>& info) { return std::string(info.param.name); });

// Where the driver finds the job and the data folder, by environment.
struct Ort {
    const char* name;
    std::vector<std::pair<const char*, const char*>>
        umgebung;           // value relative to the temp folder, "" = set empty
    const char* schluessel; // expected INI, relative
    const char* daten;      // expected data folder, relative
};

void PrintTo(const Ort& o, std::ostream* os) {
    *os << o.name;
}

// Not derived from ZvtTreiber, because each case builds its own environment and expects different
// INI and data paths.
class ZvtOrt : public ::testing::TestWithParam<Ort> {};

// Installs to create the INI where the case expects it, writes the job and a control file only at
// the expected data folder, and succeeds only if the driver reads both there and journals into
// that folder.
TEST_P(ZvtOrt, FindetAuftragSteuerdateiUndJournal) {
    const Ort& o = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ORVENPOS_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.remove(name);
    env.insert("HOME", tmp.filePath("benutzer"));
    for (const auto& [name, wert] : o.umgebung)
        env.insert(name, *wert ? tmp.filePath(wert) : QStringLiteral("  "));
    // Returns the exit code even if the process timed out; the EXPECT reports that.
    const auto laufen = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(kTreiber, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    };

    ASSERT_EQ(laufen({"--installieren"}), 0);
    const QString ini = tmp.filePath(o.schluessel);
    ASSERT_TRUE(QFileInfo::exists(ini)) << qPrintable(ini);
    {
        QSettings s(ini, QSettings::IniFormat);
        for (const auto& [name, wert] : kZahlung)
            s.setValue(name, wert);
    }
    const QString daten = tmp.filePath(o.daten);
    schreiben(daten + "/ZVT_TERMINAL.TXT", "antwort = abgelehnt gefunden\n");
    EXPECT_EQ(laufen({}), 1);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("ErgebnisText").toString(), "gefunden");
    // Code and text are the last two journal fields, so the line must end this way.
    EXPECT_TRUE(lesen(daten + "/ZVT_JOURNAL.TXT").contains(";1;gefunden\n"));
}

// Defaults fall back to HOME/.config and HOME/.local/share/orvenpos. ORVENPOS_HOME takes the data
// folder before XDG_DATA_HOME but leaves the INI at its default place, and a blank ORVENPOS_HOME
// is passed over for XDG_DATA_HOME.
INSTANTIATE_TEST_SUITE_P(
    Zvt, ZvtOrt,
    ::testing::Values(
        Ort{"Vorgaben", {}, "benutzer/.config/GUB/ZVT.ini", "benutzer/.local/share/orvenpos"},
        Ort{"XDG", {{"XDG_CONFIG_HOME", "k"}, {"XDG_DATA_HOME", "d"}}, "k/GUB/ZVT.ini", "d/orvenpos"},
        Ort{"ORVENPOS_HOME_vor_XDG",
            {{"ORVENPOS_HOME", "kasse"}, {"XDG_DATA_HOME", "d"}},
            "benutzer/.config/GUB/ZVT.ini",
            "kasse"},
        Ort{"leeres_ORVENPOS_HOME_gilt_nicht",
            {{"ORVENPOS_HOME", ""}, {"XDG_DATA_HOME", "d"}},
            "benutzer/.config/GUB/ZVT.ini",
            "d/orvenpos"}),
    [](const ::testing::TestParamInfo<Ort>& info) { return std::string(info.param.name); });

} // namespace

/*
 * Runs the jetcomp program on a register database and checks several outcomes. Every accepted form
 * of the command line yields a smaller copy with the same content, and refusals give their own
 * exit codes and leave no file. JETCOMP_FEHLER or JETCOMP_CONTROL.TXT fail chosen runs, and a
 * pending source WAL is folded in. The fixture builds the source in a folder with a blank in its
 * name, so quoting matters in every case.
 */
#include "Kassendatei.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace testhilfe;

namespace {

class JetcompTest : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    // The blank in the folder name breaks any path that is split at blanks and not put back
    // together.
    QString ordner = tmp.filePath("Daten mit Blank");
    QString quelle = ordner + "/ZumoVarelo.db";
    QString quellinhalt;
    int nummer = 0;

    void SetUp() override {
        QDir().mkpath(ordner);
        kassendateiAnlegen(quelle, 300);
        // Deleting the rows whose Barverkauf_nr divides by 3 leaves free space, which is why each
        // result must be smaller than the source.
        ausfuehren(quelle, "DELETE FROM Barverkaeufe WHERE Barverkauf_nr % 3 = 0");
        // Snapshot of the source content, compared after the runs to show the source is unchanged.
        quellinhalt = inhalt(quelle);
    }
    // Each call gives a new name (R1, R2, ...), so no run finds an earlier result in its way.
    QString neuesZiel() { return ordner + QStringLiteral("/ZumoVareloR%1.db").arg(++nummer); }
    int jetcomp(const QStringList& args, QString* ausgabe = nullptr) {
        return starten(testhilfe::jetcomp(), args, ausgabe);
    }
};

using Argumente = std::function<QStringList(const QString& src, const QString& dest)>;

QStringList wieDasRegister(const QString& text) {
    // Splits like a command line: quotes group the text and are removed.
    return QProcess::splitCommand(text);
}

TEST_F(JetcompTest, EveryWayTheCommandLineArrivesCompacts) {
    struct Fall {
        const char* name;
        Argumente args;
    };
    const QList<Fall> faelle = {
        {"register text with -v3, quotes removed by the split",
         [](auto s, auto d) {
             return wieDasRegister("-v3 -src:\"" + s + "\" -w\"kwpfnab\" -dest:\"" + d + "\"");
         }},
        {"register text without -v3",
         [](auto s, auto d) {
             return wieDasRegister("-src:\"" + s + "\" -w\"kwpfnab\" -dest:\"" + d + "\"");
         }},
        {"empty password",
         [](auto s, auto d) { return wieDasRegister("-src:\"" + s + "\" -w\"\" -dest:\"" + d + "\""); }},
        {"quotes inside the arguments",
         [](auto s, auto d) {
             return QStringList{"-v3", "-src:\"" + s + "\"", "-w\"kwpfnab\"", "-dest:\"" + d + "\""};
         }},
        {"values as separate arguments",
         [](auto s, auto d) { return QStringList{"-src:", s, "-w", "kwpfnab", "-dest:", d}; }},
        {"quoted values as separate arguments",
         [](auto s, auto d) {
             return QStringList{"-v3", "-src:", "\"" + s + "\"", "-w", "\"\"", "-dest:", "\"" + d + "\""};
         }},
        {"quoted values split at their blanks",
         [](auto s, auto d) {
             // split(' ') keeps the quotes and cuts the path at its blank, so the program must
             // join the pieces again.
             return QString("-v3 -src:\"" + s + "\" -w\"kwpfnab\" -dest:\"" + d + "\"").split(' ');
         }},
        {"upper case options in another order",
         [](auto s, auto d) {
             // -W without a value stands for an empty password.
             return QStringList{"-DEST:" + d, "-W", "-SRC:" + s, "-V3"};
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString ziel = neuesZiel();
        QString ausgabe;
        ASSERT_EQ(jetcomp(f.args(quelle, ziel), &ausgabe), 0) << qPrintable(ausgabe);
        EXPECT_EQ(inhalt(ziel), quellinhalt);
        EXPECT_EQ(integritaet(ziel), "ok");
        EXPECT_EQ(dateiBytes(ziel).mid(18, 2), QByteArray("\x01\x01", 2)) << "result must stand alone";
        EXPECT_LT(QFileInfo(ziel).size(), QFileInfo(quelle).size());
    }
    // The source is unchanged after all eight runs.
    EXPECT_EQ(inhalt(quelle), quellinhalt);
}

TEST_F(JetcompTest, RefusalsHaveTheirOwnExitCodes) {
    // fehlt is never created, text holds 4096 'x' bytes, and belegt already exists with content.
    const QString fehlt = ordner + "/fehlt.db", text = ordner + "/text.db", belegt = ordner + "/belegt.db";
    schreiben(text, QByteArray(4096, 'x'));
    schreiben(belegt, "schon da");
    struct Fall {
        const char* name;
        Argumente args;
        int code;
    };
    const QList<Fall> faelle = {
        {"nothing", [](auto, auto) { return QStringList{}; }, 1},
        {"destination missing",
         [](auto s, auto) {
             return QStringList{"-src:" + s, "-wkwpfnab"};
         },
         1},
        {"source missing",
         [](auto, auto d) {
             return QStringList{"-w", "-dest:" + d};
         },
         1},
        {"empty source",
         [](auto, auto d) {
             return QStringList{"-src:", "-dest:" + d};
         },
         1},
        {"unknown argument",
         [](auto s, auto d) {
             return QStringList{"-src:" + s, "-dest:" + d, "-x"};
         },
         1},
        {"repeated option",
         [](auto s, auto d) {
             return QStringList{"-src:" + s, "-src:" + s, "-dest:" + d};
         },
         1},
        {"quote never closed",
         [](auto s, auto d) {
             return QStringList{"-src:\"" + s, "-dest:" + d};
         },
         1},
        {"source file missing",
         [&](auto, auto d) {
             return QStringList{"-src:" + fehlt, "-dest:" + d};
         },
         2},
        {"source is no database",
         [&](auto, auto d) {
             return QStringList{"-src:" + text, "-dest:" + d};
         },
         2},
        {"destination exists",
         [&](auto s, auto) {
             return QStringList{"-src:" + s, "-dest:" + belegt};
         },
         3},
        {"destination folder missing",
         [&](auto s, auto) {
             return QStringList{"-src:" + s, "-dest:" + ordner + "/nix/R.db"};
         },
         3},
    };
    const QStringList vorher = eintraege(ordner);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QString ausgabe;
        EXPECT_EQ(jetcomp(f.args(quelle, neuesZiel()), &ausgabe), f.code) << qPrintable(ausgabe);
        // The folder listing is unchanged after every refused run.
        EXPECT_EQ(eintraege(ordner), vorher) << "a refused run must leave no file";
    }
    // The existing destination is not overwritten.
    EXPECT_EQ(dateiBytes(belegt), "schon da");
    EXPECT_EQ(inhalt(quelle), quellinhalt);
}

TEST_F(JetcompTest, TestSwitchFailsTheChosenRuns) {
    struct Fall {
        const char* umgebung;
        const char* steuerdatei; // first line of JETCOMP_CONTROL.TXT, or none
        int mitV3, ohneV3;
    };
    const QList<Fall> faelle = {
        {"v3", nullptr, 4, 0},           {"immer", nullptr, 4, 4}, {"immer:9", nullptr, 9, 9},
        {"", "v3\nweitere Zeile", 4, 0}, {"", "immer:6", 6, 6},    {"", nullptr, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.umgebung) + "/" + (f.steuerdatei ? f.steuerdatei : "-"));
        Umgebung schalter("JETCOMP_FEHLER", f.umgebung);
        const QString steuer = ordner + "/JETCOMP_CONTROL.TXT";
        // The control file from the previous case is removed first.
        QFile::remove(steuer);
        if (f.steuerdatei) schreiben(steuer, f.steuerdatei);
        for (bool v3 : {true, false}) {
            const QString ziel = neuesZiel();
            QStringList args{"-src:\"" + quelle + "\"", "-w\"kwpfnab\"", "-dest:\"" + ziel + "\""};
            if (v3) args.prepend("-v3");
            EXPECT_EQ(jetcomp(args), v3 ? f.mitV3 : f.ohneV3) << (v3 ? "with -v3" : "without -v3");
            // The destination exists exactly when the run returned 0.
            EXPECT_EQ(QFile::exists(ziel), (v3 ? f.mitV3 : f.ohneV3) == 0);
        }
        // Even with a forced failure active, a bad command line still gives 1.
        EXPECT_EQ(jetcomp({"-unsinn"}), 1) << "the command line is checked first";
    }
}

TEST_F(JetcompTest, SourceWalIsFoldedInAndRemoved) {
    QString ausgabe;
    // The schreiblast test program is run on the source so that a -wal file stays next to it, as
    // the asserts below check.
    ASSERT_EQ(starten(testprogramm("schreiblast"), {quelle, "-", "absturz", "25"}, &ausgabe), 0)
        << qPrintable(ausgabe);
    // The content as read with the WAL, which differs from the snapshot.
    const QString mitWal = inhaltUnberuehrt(quelle);
    ASSERT_TRUE(QFile::exists(quelle + "-wal"));
    ASSERT_NE(mitWal, quellinhalt);

    const QString ziel = neuesZiel();
    ASSERT_EQ(jetcomp({"-v3", "-src:" + quelle, "-wkwpfnab", "-dest:" + ziel}, &ausgabe), 0)
        << qPrintable(ausgabe);
    // The copy holds the WAL's changes, and afterwards the -wal and -shm files are gone.
    EXPECT_EQ(inhalt(ziel), mitWal);
    EXPECT_FALSE(QFile::exists(quelle + "-wal"));
    EXPECT_FALSE(QFile::exists(quelle + "-shm"));
}

} // namespace

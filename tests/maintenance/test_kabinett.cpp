/*
 * Round trips of cabinet archives. kabinettSchreiben packs files under given names, the header
 * bytes are checked, and cabextract and gcab must extract every member byte for byte.
 * kabinettInhalt lists the members and kabinettEntpacken extracts one, also from an archive gcab
 * wrote. Writing replaces an existing file, and every failure throws basis::Fehler without leaving
 * an output file. Each test works in its own temporary folder.
 */
#include "Kassendatei.h"
#include "basis/Fehler.h"
#include "maintenance/Kabinett.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace maintenance;
using namespace testhilfe;

namespace {

// Bytes that compress a little but not to nothing, over several 32 KiB blocks.
QByteArray probebytes(int groesse) {
    // A fixed seed, so every run packs the same bytes.
    QRandomGenerator zufall(4711);
    QByteArray b(groesse, Qt::Uninitialized);
    for (int i = 0; i < groesse; ++i)
        b[i] = char(i % 7 == 0 ? zufall.generate() : 'a' + (i / 100) % 26);
    return b;
}

// Reads a little-endian 16-bit value, low byte first: the bytes 1 and 0 give 1.
quint16 le16(const QByteArray& b, int pos) {
    return quint16(uchar(b[pos])) | quint16(uchar(b[pos + 1])) << 8;
}

class KabinettTest : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    QString pfad(const QString& name) const { return tmp.filePath(name); }
};

TEST_F(KabinettTest, OtherToolsReadBackEveryMemberByteForByte) {
    const QByteArray gross = probebytes(300 * 1024),
                     text = "Kassen ID: K1\r\nSeriennummer: 12ab\r\nAES: xyz\r\n";
    schreiben(pfad("daten.bin"), gross);
    schreiben(pfad("info.txt"), text);
    kabinettSchreiben(pfad("a.cab"),
                      {{"Startbeleg.bin", pfad("daten.bin")}, {"Fuer_Steuerberater.txt", pfad("info.txt")}});

    // The header: one folder, MSZIP, two files.
    const QByteArray cab = dateiBytes(pfad("a.cab"));
    // Asserted first, so the header offsets read below lie inside the file.
    ASSERT_GT(cab.size(), 44);
    EXPECT_EQ(cab.left(4), QByteArray("MSCF"));
    EXPECT_EQ(le16(cab, 26), 1); // folders
    EXPECT_EQ(le16(cab, 28), 2); // files
    // Only the low four bits of the folder's compression field hold the compression type.
    EXPECT_EQ(le16(cab, 42) & 0xF, 1) << "compression type must be MSZIP";
    EXPECT_LT(cab.size(), gross.size()) << "nothing was compressed";

    QString ausgabe;
    // cabextract -t tests the archive before both tools extract it into their own folders.
    ASSERT_EQ(starten("cabextract", {"-t", pfad("a.cab")}, &ausgabe), 0) << qPrintable(ausgabe);
    ASSERT_EQ(starten("cabextract", {"-q", "-d", pfad("cabextract"), pfad("a.cab")}, &ausgabe), 0)
        << qPrintable(ausgabe);
    ASSERT_EQ(starten("gcab", {"-x", "-C", pfad("gcab"), pfad("a.cab")}, &ausgabe, tmp.path()), 0)
        << qPrintable(ausgabe);
    for (const QString& ordner : {QStringLiteral("cabextract"), QStringLiteral("gcab")}) {
        SCOPED_TRACE(ordner.toStdString());
        EXPECT_EQ(eintraege(pfad(ordner)), (QStringList{"Fuer_Steuerberater.txt", "Startbeleg.bin"}));
        EXPECT_TRUE(dateiBytes(pfad(ordner + "/Startbeleg.bin")) == gross);
        EXPECT_EQ(dateiBytes(pfad(ordner + "/Fuer_Steuerberater.txt")), text);
    }

    // The list keeps the order in which the members were written.
    const QList<KabinettEintrag> inhalt = kabinettInhalt(pfad("a.cab"));
    ASSERT_EQ(inhalt.size(), 2);
    EXPECT_EQ(inhalt[0].name, "Startbeleg.bin");
    EXPECT_EQ(inhalt[0].groesse, gross.size());
    EXPECT_EQ(inhalt[1].name, "Fuer_Steuerberater.txt");
    EXPECT_EQ(inhalt[1].groesse, text.size());
    kabinettEntpacken(pfad("a.cab"), "Fuer_Steuerberater.txt", pfad("zurueck.txt"));
    EXPECT_EQ(dateiBytes(pfad("zurueck.txt")), text);
}

TEST_F(KabinettTest, ReadsAnArchiveWrittenByAnotherTool) {
    const QByteArray gross = probebytes(100 * 1024);
    QDir().mkpath(pfad("quelle"));
    schreiben(pfad("quelle/eins.db"), gross);
    QString ausgabe;
    // gcab creates a compressed archive of one file, which this code must read.
    ASSERT_EQ(starten("gcab", {"-c", "-z", "-n", pfad("fremd.cab"), pfad("quelle/eins.db")}, &ausgabe), 0)
        << qPrintable(ausgabe);
    const QList<KabinettEintrag> inhalt = kabinettInhalt(pfad("fremd.cab"));
    ASSERT_EQ(inhalt.size(), 1);
    EXPECT_EQ(inhalt[0].name, "eins.db");
    kabinettEntpacken(pfad("fremd.cab"), "eins.db", pfad("raus.db"));
    EXPECT_TRUE(dateiBytes(pfad("raus.db")) == gross);
}

TEST_F(KabinettTest, ReplacingAnArchiveLeavesOnlyTheNewContent) {
    schreiben(pfad("x.txt"), "neu");
    // A 5000-byte file already at the target, which the new archive must fully replace.
    schreiben(pfad("a.cab"), QByteArray(5000, 'z'));
    kabinettSchreiben(pfad("a.cab"), {{"x.txt", pfad("x.txt")}});
    ASSERT_EQ(kabinettInhalt(pfad("a.cab")).size(), 1);
    kabinettEntpacken(pfad("a.cab"), "x.txt", pfad("y.txt"));
    EXPECT_EQ(dateiBytes(pfad("y.txt")), "neu");
}

TEST_F(KabinettTest, FailuresRaiseAndLeaveNoHalfArchive) {
    schreiben(pfad("x.txt"), "inhalt");
    schreiben(pfad("kein.cab"), "Das ist kein Kabinettarchiv, nur Text.");
    kabinettSchreiben(pfad("gut.cab"), {{"x.txt", pfad("x.txt")}});

    // A missing source file, a member name with a folder, an empty list and a missing target
    // folder each throw, and none leaves b.cab behind.
    EXPECT_THROW(kabinettSchreiben(pfad("b.cab"), {{"x.txt", pfad("fehlt.txt")}}), basis::Fehler);
    EXPECT_THROW(kabinettSchreiben(pfad("b.cab"), {{"ordner/x.txt", pfad("x.txt")}}), basis::Fehler);
    EXPECT_THROW(kabinettSchreiben(pfad("b.cab"), {}), basis::Fehler);
    EXPECT_THROW(kabinettSchreiben(pfad("fehlt/b.cab"), {{"x.txt", pfad("x.txt")}}), basis::Fehler);
    EXPECT_FALSE(QFile::exists(pfad("b.cab")));

    EXPECT_THROW(kabinettInhalt(pfad("kein.cab")), basis::Fehler);
    EXPECT_THROW(kabinettInhalt(pfad("fehlt.cab")), basis::Fehler);
    // Asking for a member the archive lacks throws and creates no output file.
    EXPECT_THROW(kabinettEntpacken(pfad("gut.cab"), "anderes.txt", pfad("y.txt")), basis::Fehler);
    EXPECT_FALSE(QFile::exists(pfad("y.txt")));
}

} // namespace

// The device wrapper against our real device library: conversions of the
// library's bytes, missing functions, the export file, the mount-point search.
#include "TseGeraet.h"
#include "basis/Fehler.h"
#include "fiscal/tse/TTSESwissBit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace tse;

// Index i of the name array must match library code i for 0 through 11; any other value, negatives
// included, comes back as plain decimal text, e.g. 12 gives "12" and -1 gives "-1".
TEST(TTSESwissBit, FehlercodesMitNamenSonstDezimal) {
    const char* namen[] = {"NOERROR",          "INVALID_PARAMETER",
                           "NO_WORM_CARD",     "ERROR_IO",
                           "TIMEOUT",          "OUTOFMEM",
                           "INVALID_RESPONSE", "ERROR_STORE_FULL",
                           "RESPONSE_MISSING", "EXPORT_NOT_INITIALIZED",
                           "EXPORT_FAILED",    "EXPORT_TOO_MANY_RECORDS"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(TTSESwissBit::ErrorText(i), QLatin1String(namen[i]));
    EXPECT_EQ(TTSESwissBit::ErrorText(12), "12");
    EXPECT_EQ(TTSESwissBit::ErrorText(-1), "-1");
}

// A library path inside a folder that does not exist makes loading fail; every method must then
// throw basis::Fehler naming the library function that call needs, instead of returning a code.
TEST(TTSESwissBit, OhneBibliothekNenntJederAufrufSeineFunktion) {
    QTemporaryDir ordner;
    TTSESwissBit t(ordner.filePath("fehlt/libWormAPI.so"));
    EXPECT_FALSE(t.bibliothekGeladen());
    EXPECT_FALSE(t.ladefehler().isEmpty());
    const std::pair<std::function<void()>, const char*> faelle[] = {
        {[&] { t.Init(ordner.path()); }, "worm_init"},
        {[&] { t.Cleanup(); }, "worm_cleanup"},
        {[&] { t.RunSelfTest("KASSE1"); }, "worm_tse_runSelfTest"},
        {[&] { t.Login(1, "61738"); }, "worm_user_login"},
        {[&] { t.ErsEnable(); }, "worm_tse_ers_enable"},
        {[&] { t.CtssEnable(); }, "worm_tse_ctss_enable"},
        {[&] { t.UpdateTime(QDateTime::currentDateTime()); }, "worm_transaction_openStore"},
        {[&] { t.Info(); }, "worm_info_new"},
        {[&] { t.PublicKey(); }, "worm_info_tsePublicKey"},
        {[&] { t.SerialNumber(); }, "worm_info_tseSerialNumber"},
        {[&] { t.LogMessageCertificate(); }, "Tworm_getLogMessageCertificate"},
        {[&] { t.TransactionStart("KASSE1", {}, "Kassenbeleg-V1"); }, "worm_transaction_start"},
        {[&] { t.TransactionFinish("KASSE1", 1, "Kassenbeleg-V1", "x"); }, "worm_transaction_finish"},
        {[&] { t.ExportTar(ordner.path()); }, "worm_export_tar"},
        {[&] { t.DeleteStoredData(); }, "worm_export_deleteStoredData"},
    };
    // Each call must throw; if one returns, ADD_FAILURE reports the function name of that case.
    for (const auto& [aufruf, name] : faelle) {
        try {
            aufruf();
            ADD_FAILURE() << name;
        } catch (const basis::Fehler& f) {
            EXPECT_EQ(f.text(), QStringLiteral("Funktion nicht gefunden: ") + QLatin1String(name));
        }
    }
    // ExportTar has to fail before creating its archive, so the temporary folder holds no file
    // afterwards.
    EXPECT_EQ(QDir(ordner.path()).entryList(QDir::Files).size(), 0); // no export file begun
}

// One device session: every conversion checked against what OpenSSL and the
// device's own log say, independently of the wrapper.
TEST(TTSESwissBit, SitzungMitTransaktionUndUnabhaengigGepruefterSignatur) {
    TseGeraet g;
    QStringList gemeldet;
    // The hook collects each failure text the wrapper reports, so the test can check that the
    // successful steps reported nothing and the later failures reported one line each.
    TTSESwissBit t(TseGeraet::bibliothek(), [&](const QString& text) { gemeldet << text; });
    ASSERT_TRUE(t.bibliothekGeladen()) << qPrintable(t.ladefehler());
    // The folder without the marker file is refused with code 2, the NO_WORM_CARD entry of the
    // name table.
    EXPECT_EQ(t.Init(g.pfad("leer")), 2); // no marker: NO_WORM_CARD
    ASSERT_EQ(t.Init(g.mount()), 0);
    // A second Init does not reach the library (which would now fail).
    g.steuern("worm_init = ERROR_IO\n");
    // Still 0 even though the control rule would make worm_init fail, so the wrapper does not call
    // the library again once initialised; the empty rule text afterwards clears the failure.
    EXPECT_EQ(t.Init(g.mount()), 0);
    g.steuern("");
    EXPECT_EQ(t.RunSelfTest("KASSE1"), 0);
    EXPECT_EQ(t.Login(1, "61738"), 0);
    EXPECT_EQ(t.ErsEnable(), 0);
    EXPECT_EQ(t.CtssEnable(), 0);
    EXPECT_EQ(t.UpdateTime(QDateTime::currentDateTime()), 0);

    const TInfo info = t.Info();
    EXPECT_EQ(info.ergebnis, 0);
    // The three flags are summed, so 3 means all of them are set.
    EXPECT_EQ(info.ersAktiv + info.initialisierung + info.selbsttestBestanden, 3);
    // 512 MiB, i.e. 536870912 bytes.
    EXPECT_EQ(info.kapazitaet, 512LL * 1024 * 1024);
    EXPECT_GT(info.groesse, 0);
    EXPECT_GT(info.firmware, 0);
    const QDate heute = QDate::currentDate();
    // The certificate must expire more than four years and at most five years plus one day from
    // today.
    EXPECT_GT(info.zertifikatAblauf.date(), heute.addYears(4));
    EXPECT_LE(info.zertifikatAblauf.date(), heute.addYears(5).addDays(1));

    const QString schluessel = t.PublicKey();
    const QByteArray punkt = QByteArray::fromBase64(schluessel.toLatin1());
    // 97 bytes is an uncompressed elliptic-curve point: the prefix byte 4 followed by two 48-byte
    // coordinates.
    ASSERT_EQ(punkt.size(), 97);
    EXPECT_EQ(punkt[0], char(4));
    // Encoding the decoded bytes again must give the same string, so the key uses standard base64
    // with padding and nothing else.
    EXPECT_EQ(schluessel, QString::fromLatin1(punkt.toBase64())); // padded standard alphabet
    // Serial: SHA-256 of the key, two upper-case hex digits per byte.
    EXPECT_EQ(
        t.SerialNumber(),
        QString::fromLatin1(QCryptographicHash::hash(punkt, QCryptographicHash::Sha256).toHex().toUpper()));
    const QString zertifikat = t.LogMessageCertificate();
    EXPECT_TRUE(zertifikat.startsWith("-----BEGIN CERTIFICATE-----")) << qPrintable(zertifikat);
    // No NUL character may survive from the library's byte buffer in the PEM text.
    EXPECT_FALSE(zertifikat.contains(QChar(0)));

    const qint64 vorher = QDateTime::currentSecsSinceEpoch();
    const TTransaktionStart s = t.TransactionStart("KASSE1", {}, "Kassenbeleg-V1");
    EXPECT_EQ(s.transaktionsnummer, 1);
    // Log times are seconds since the epoch; one second of slack covers the clock rounding between
    // both readings.
    EXPECT_GE(s.logzeit, vorher - 1);
    const QByteArray daten = "Beleg^2.55_0.00_0.00_0.00_0.00^2.55:Bar";
    const TTransaktionEnde e = t.TransactionFinish("KASSE1", s.transaktionsnummer, "Kassenbeleg-V1", daten);
    ASSERT_EQ(e.ergebnis, 0);
    EXPECT_GE(e.logzeit, s.logzeit);
    // 128 base64 characters are 96 raw bytes, two 48-byte halves of the signature.
    EXPECT_EQ(e.signatur.size(), 128);

    // The signed data is rebuilt here from the transaction's own fields and verified with OpenSSL
    // against the key built from the point, without going through the wrapper.
    tsecheck::FinishValues v;
    v.clientId = "KASSE1";
    v.processData = bytes(daten);
    v.processType = "Kassenbeleg-V1";
    v.transactionNumber = uint64_t(s.transaktionsnummer);
    v.serial = ausHex(t.SerialNumber());
    v.signatureCounter = uint64_t(e.signaturzaehler);
    v.logTime = uint64_t(e.logzeit);
    EVP_PKEY* key = tsecheck::publicKeyFromPoint(bytes(punkt));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(tsecheck::verifyPlainSha384(key, tsecheck::finishSignedData(v), ausBase64(e.signatur)));
    EVP_PKEY_free(key);
    // None of the successful steps may have called the hook.
    EXPECT_TRUE(gemeldet.isEmpty());

    // Failures: shown and logged by the caller's hook, result fields stay unknown.
    const TTransaktionEnde nochmal =
        t.TransactionFinish("KASSE1", s.transaktionsnummer, "Kassenbeleg-V1", daten);
    // Finishing the same transaction again fails with code 1; signature counter and log time stay
    // -1 and the signature empty rather than holding values from the earlier call.
    EXPECT_EQ(nochmal.ergebnis, 1);
    EXPECT_EQ(nochmal.signaturzaehler, -1);
    EXPECT_EQ(nochmal.logzeit, -1);
    EXPECT_TRUE(nochmal.signatur.isEmpty());
    g.steuern("worm_transaction_start = TIMEOUT x1\n");
    const TTransaktionStart fehl = t.TransactionStart("KASSE1", {}, "Kassenbeleg-V1");
    EXPECT_EQ(fehl.transaktionsnummer, -1);
    EXPECT_EQ(fehl.logzeit, -1);
    // Each failure is reported as "Fehler <function>:<code>" in the order it happened; code 4 is
    // TIMEOUT in the name table.
    EXPECT_EQ(gemeldet, (QStringList{"Fehler worm_transaction_finish:1", "Fehler worm_transaction_start:4"}));
}

// The archive name is built from the given time without seconds: 2025-12-31 11:59:42 gives
// Export_311220251159.tar in the target folder.
TEST(TTSESwissBit, ExportIstGanzAufDerPlatteOderNichtDa) {
    TseGeraet g;
    TTSESwissBit t(TseGeraet::bibliothek());
    ASSERT_EQ(t.Init(g.mount()), 0);
    ASSERT_EQ(t.RunSelfTest("KASSE1"), 0);
    const QString ordner = g.pfad("export");
    QDir().mkpath(ordner);
    const QDateTime zeit(QDate(2025, 12, 31), QTime(11, 59, 42));

    Exportergebnis r = t.ExportTar(ordner, zeit);
    ASSERT_TRUE(r.ok()) << qPrintable(r.schreibfehler);
    EXPECT_EQ(r.datei, QDir(ordner).filePath("Export_311220251159.tar"));
    // The archive must unpack and contain info.csv.
    const QString inhalt = auspacken(r.datei);
    EXPECT_TRUE(QFileInfo::exists(inhalt + "/info.csv"));

    // The same minute again: the earlier archive stays as it is, the new one gets a number.
    QFile alt(r.datei);
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    const QByteArray vorher = alt.readAll();
    alt.close();
    // A second export in the same minute adds "_2" to the name instead of overwriting, and the
    // earlier archive keeps its exact bytes.
    r = t.ExportTar(ordner, zeit);
    ASSERT_TRUE(r.ok()) << qPrintable(r.schreibfehler);
    EXPECT_EQ(r.datei, QDir(ordner).filePath("Export_311220251159_2.tar"));
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    EXPECT_EQ(alt.readAll(), vorher);

    // A folder that is not there: a write failure, not a library result.
    r = t.ExportTar(g.pfad("fehlt"), zeit);
    // Result 0 with ok() false: the failure lies in writing the file, and the error text begins
    // with the intended path.
    EXPECT_EQ(r.ergebnis, 0);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.schreibfehler.startsWith(g.pfad("fehlt/Export_311220251159.tar")))
        << qPrintable(r.schreibfehler);

    // The library fails: its result comes back and no file is left.
    g.steuern("worm_export_tar = EXPORT_FAILED x1\n");
    // One minute later the name would end in 1200; the library's code 10 (EXPORT_FAILED) comes
    // back, no file name is given and no file remains.
    r = t.ExportTar(ordner, zeit.addSecs(60));
    EXPECT_EQ(r.ergebnis, 10);
    EXPECT_TRUE(r.datei.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(ordner).filePath("Export_311220251200.tar")));
}

TEST(TTSESwissBit, LaufwerkSuche) {
    TseGeraet g;
    // Mounted volumes as a desktop mounts them, in a private root.
    const QString media = g.pfad("media/kassierer");
    for (const char* stick : {"ALT", "TSE"})
        QDir().mkpath(media + "/" + stick);
    // Only the TSE stick holds the marker file, so the search must pass over ALT.
    QFile(media + "/TSE/TSE_COMM.DAT").open(QIODevice::WriteOnly);
    // One pattern covers volumes mounted per user under media, the other volumes directly under
    // mnt.
    const QStringList suchorte{g.pfad("media") + "/*/*", g.pfad("mnt") + "/*"};
    const struct {
        QString konfiguriert;
        QStringList suchorte;
        QString erwartet;
    } faelle[] = {
        {g.mount(), suchorte, g.mount()},           // the configured folder first
        {g.mount() + "/", suchorte, g.mount()},     // written with a slash
        {"E", suchorte, media + "/TSE"},            // a drive letter: searched
        {g.pfad("leer"), suchorte, media + "/TSE"}, // configured folder without a TSE
        {"E", {g.pfad("mnt") + "/*"}, QString()},   // nowhere
    };
    // A configured folder with the marker wins, even with a trailing slash; a drive letter or a
    // folder without the marker falls back to the patterns; no match anywhere gives an empty
    // string.
    for (const auto& f : faelle)
        EXPECT_EQ(TTSESwissBit::FindTseDrive("TSE_COMM.DAT", f.konfiguriert, f.suchorte), f.erwartet)
            << qPrintable(f.konfiguriert);
}

// Bad input: a non-zero exit code, a message on stderr, no crash and no result file.

#include "Umgebung.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

enum Programm { ATrust, QrCode, Png2Bmp };

struct Falsch {
    const char* name;
    Programm programm;
    QString parameter; // split like the register's command line; "$D" is the Sicherungen folder, "$LEER" an
                       // empty argument
    int code;          // expected exit code, 0: any non-zero
};
void PrintTo(const Falsch& p, std::ostream* os) {
    *os << p.name;
}

const QString kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
const QString kJws = "eyJhbGciOiJFUzI1NiJ9.X1IxLUFUMV94.c2ln";
const QString kAes = " --kassenid KASSE1 --belegnummer 20120101-1 --outfile $DATrustUmsatzZaehlerEncoded.txt";
const QString kQr = " --scalefactor 2 --margin 2  --dpi 24 --outfile $Dqrcode.bmp";

class SigFalscheEingabeTest : public SignaturkarteTest, public ::testing::WithParamInterface<Falsch> {
  protected:
    void SetUp() override {
        SignaturkarteTest::SetUp();
        karteAnlegen();
        // Inputs some cases read; everything else in the folder must stay as it is.
        QFile text(D + "text.png");
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("kein Bild\n");
        text.close();
        ERWARTE_ERFOLG(qrcode({"-o", D + "echt.png", "-s", "2", "-l", "M", "V0;X"}));
        QFile(D + "sperre").open(QIODevice::WriteOnly);
    }
};

TEST_P(SigFalscheEingabeTest, FehlerOhneErgebnisdatei) {
    const Falsch& f = GetParam();
    const QStringList vorher = dateienIn(D);
    const QStringList karteVorher = dateienIn(kartenOrdner);
    QStringList args = zerlegen(QString(f.parameter).replace("$D", D));
    args.replaceInStrings(QRegularExpression("^\\$LEER$"), QString());
    const Lauf lauf = f.programm == ATrust   ? atrustArgs(args)
                      : f.programm == QrCode ? qrcode(args)
                                             : png2bmpcmd(args);

    ASSERT_FALSE(lauf.abgestuerzt) << lauf.fehler.constData();
    if (f.code)
        EXPECT_EQ(lauf.code, f.code) << lauf.fehler.constData();
    else
        EXPECT_NE(lauf.code, 0);
    EXPECT_FALSE(lauf.fehler.trimmed().isEmpty());
    EXPECT_EQ(dateienIn(D), vorher) << "a failed run writes no result file";
    EXPECT_EQ(dateienIn(kartenOrdner), karteVorher);
}

const QString kLang(2001, 'a');

INSTANTIATE_TEST_SUITE_P(
    Faelle, SigFalscheEingabeTest,
    ::testing::Values(
        // command line
        Falsch{"keinBefehl", ATrust, " --outfile $Dx.txt", 9},
        Falsch{"unbekannteOption", ATrust, " --certserial --seriennummer --outfile $DATrustSeriennummer.txt",
               9},
        Falsch{"zweiBefehle", ATrust, " --certserial --certserialhex --outfile $DATrustSeriennummer.txt", 9},
        Falsch{"outfileFehlt", ATrust, " --certserialhex", 9},
        Falsch{"outfileOhneWert", ATrust, " --certserialhex --outfile", 9},
        Falsch{"fremdeOption", ATrust,
               " --certserial --aes_key " + kKey + " --outfile $DATrustSeriennummer.txt", 9},
        Falsch{"ueberzaehligesArgument", ATrust, " --zdaid AT2 --outfile $DATrustZDA.txt", 9},
        Falsch{"optionDoppelt", ATrust, " --zdaid --outfile $DATrustZDA.txt --outfile $Dzwei.txt", 9},
        // signing and encoding
        Falsch{"signjwsOhneWert", ATrust, " --signjws --outfile $DATrustSignJWS.txt", 9},
        Falsch{"signjwsLeer", ATrust, " --signjws $LEER --outfile $DATrustSignJWS.txt", 9},
        Falsch{"signjwsZuLang", ATrust, " --signjws " + kLang + " --outfile $DATrustSignJWS.txt", 9},
        Falsch{"base64urlZuLang", ATrust, " --base64url_encode " + kLang + " --outfile $DATrustBase64Url.txt",
               9},
        Falsch{"hashLeer", ATrust, " --hash_sig_voriger_beleg $LEER --outfile $DATrustVorigerBeleg.txt", 9},
        // turnover counter
        Falsch{"umsatzBuchstaben", ATrust, " --aes_encrypt --aes_key " + kKey + " --umsatz 12a" + kAes, 9},
        Falsch{"umsatzKomma", ATrust, " --aes_encrypt --aes_key " + kKey + " --umsatz 12,50" + kAes, 9},
        Falsch{"umsatzLeer", ATrust, " --aes_encrypt --aes_key " + kKey + " --umsatz $LEER" + kAes, 9},
        Falsch{"umsatzUeberlauf", ATrust,
               " --aes_encrypt --aes_key " + kKey + " --umsatz 9223372036854775808" + kAes, 9},
        Falsch{"umsatzFehlt", ATrust, " --aes_encrypt --aes_key " + kKey + kAes, 9},
        Falsch{"schluesselZuKurz", ATrust,
               " --aes_encrypt --aes_key AAECAwQFBgcICQoLDA0ODw== --umsatz 1" + kAes, 9},
        Falsch{"schluesselKeinBase64", ATrust, " --aes_encrypt --aes_key nicht*base64 --umsatz 1" + kAes, 9},
        Falsch{
            "kassenidLeer", ATrust,
            " --aes_encrypt --aes_key " + kKey +
                " --umsatz 1 --kassenid $LEER --belegnummer 1-1 --outfile $DATrustUmsatzZaehlerEncoded.txt",
            9},
        Falsch{"belegnummerFehlt", ATrust,
               " --aes_encrypt --aes_key " + kKey +
                   " --umsatz 1 --kassenid K --outfile $DATrustUmsatzZaehlerEncoded.txt",
               9},
        Falsch{"entschluesselnFalscheLaenge", ATrust,
               " --aes_decrypt --aes_key " + kKey +
                   " --encrypted_data AAECAwQFBg== --kassenid K --belegnummer 1-1 --outfile "
                   "$DATrustUmsatzZaehlerDecoded.txt",
               9},
        Falsch{"entschluesselnKeinBase64", ATrust,
               " --aes_decrypt --aes_key " + kKey +
                   " --encrypted_data ###### --kassenid K --belegnummer 1-1 --outfile "
                   "$DATrustUmsatzZaehlerDecoded.txt",
               9},
        // receipt QR code
        Falsch{"jwsZweiTeile", ATrust, " --qrcode --qrdata_jws  \"eyJhbGciOiJFUzI1NiJ9.X1IxLUFUMV94\"" + kQr,
               9},
        Falsch{"jwsFremderKopf", ATrust,
               " --qrcode --qrdata_jws  \"eyJhbGciOiJub25lIn0.X1IxLUFUMV94.c2ln\"" + kQr, 9},
        Falsch{"jwsKeinBase64url", ATrust,
               " --qrcode --qrdata_jws  \"eyJhbGciOiJFUzI1NiJ9.X1Ix+UFU.c2ln\"" + kQr, 9},
        Falsch{"jwsFehlt", ATrust, " --qrcode" + kQr, 9},
        Falsch{"skalaNull", ATrust,
               " --qrcode --qrdata_jws  \"" + kJws +
                   "\" --scalefactor 0 --margin 2  --dpi 24 --outfile $Dqrcode.bmp",
               9},
        Falsch{"skalaText", ATrust,
               " --qrcode --qrdata_jws  \"" + kJws +
                   "\" --scalefactor zwei --margin 2  --dpi 24 --outfile $Dqrcode.bmp",
               9},
        Falsch{"randNegativ", ATrust,
               " --qrcode --qrdata_jws  \"" + kJws +
                   "\" --scalefactor 2 --margin -1  --dpi 24 --outfile $Dqrcode.bmp",
               9},
        // card
        Falsch{"karteSchonDa", ATrust, " --card_init", 9},
        Falsch{"zdaMitUnterstrich", ATrust, " --card_init --card $Dneu --zda AT_1", 9},
        // output
        Falsch{"ausgabeUnterDatei", ATrust, " --zdaid --outfile $Dsperre/ATrustZDA.txt", 8},
        // qrcode
        Falsch{"qrOhneAusgabe", QrCode, " -s 2 -l M V0;X", 0},
        Falsch{"qrStufeX", QrCode, " -o $Dqrcode.png -s 2 -l X V0;X", 0},
        Falsch{"qrGroesseNull", QrCode, " -o $Dqrcode.png -s 0 -l M V0;X", 0},
        Falsch{"qrGroesseText", QrCode, " -o $Dqrcode.png -s gross -l M V0;X", 0},
        Falsch{"qrOhneDaten", QrCode, " -o $Dqrcode.png -s 2 -l M ", 0},
        Falsch{"qrZuLang", QrCode,
               " -o $Dqrcode.png -s 1 -l H " + QString(4000, '7') + "x" + QString(2000, 'x'), 0},
        Falsch{"qrAusgabeUnterDatei", QrCode, " -o $Dsperre/qrcode.png -s 2 -l M V0;X", 0},
        // png2bmpcmd
        Falsch{"bmpOhneEingabe", Png2Bmp, " -o $D -c bmp", 0},
        Falsch{"bmpEingabeFehlt", Png2Bmp, " -i $Dfehlt.png -o $D -c bmp", 0},
        Falsch{"bmpEingabeKeinBild", Png2Bmp, " -i $Dtext.png -o $D -c bmp", 0},
        Falsch{"bmpFormatUnbekannt", Png2Bmp, " -i $Decht.png -o $D -c xyz", 0},
        Falsch{"bmpOhneFormat", Png2Bmp, " -i $Decht.png -o $D", 0},
        Falsch{"bmpZielUnterDatei", Png2Bmp, " -i $Decht.png -o $Dsperre/ -c bmp", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The card's key is the one input that only shows at signing time.
TEST_F(SignaturkarteTest, UnlesbarerSchluesselBeimSignieren) {
    karteAnlegen();
    QFile key(kartenOrdner + "/karte.key");
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    key.close();

    const Lauf lauf = atrust(" --signjws _R1-AT1_K_1-1_x --outfile " + D + "ATrustSignJWS.txt");
    ASSERT_FALSE(lauf.abgestuerzt);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_FALSE(lauf.fehler.isEmpty());
    EXPECT_FALSE(QFile::exists(D + "ATrustSignJWS.txt"));
}

} // namespace

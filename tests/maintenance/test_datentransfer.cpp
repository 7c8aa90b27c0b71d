// The text import and export drivers and the field splitters, on real files and a real database.
#include "Testumgebung.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Datentransfer.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace maintenance;

namespace {

// Each test gets its own environment and a main database named transfer, opened before the test
// body runs.
struct Transfer : ::testing::Test {
    Testumgebung u;
    data::Tdm_datenbank dm{QStringLiteral("transfer")};

    void SetUp() override { dm.HauptdatenbankOeffnen(u.hauptdatei()); }
    // Writes the given bytes to a file in the environment's folder and returns its path; an open
    // failure is reported but does not stop the test.
    QString datei(const QString& name, const QByteArray& inhalt) {
        const QString pfad = u.pfad(name);
        QFile f(pfad);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        return pfad;
    }
    // Returns the whole file; an open failure is reported and the bytes read so far, none, are
    // returned.
    QByteArray lesen(const QString& pfad) {
        QFile f(pfad);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Counts audit rows; the import and export hooks write there, so the count shows whether their
    // rows were kept or rolled back.
    int protokollzeilen() { return dm.haupt().wert("select count(*) from Protokoll").toInt(); }
};

} // namespace

// n is the 1-based field number among semicolon-separated fields. A field past the end is empty,
// or 0 when leerIstNull is set; with leerIstNull a field of one blank also yields 0, while without
// it an empty middle field stays empty.
TEST(Felder, FeldAusText) {
    struct Fall {
        bool leerIstNull;
        int n;
        const char* text;
        const char* feld;
    } faelle[] = {
        {false, 2, "a;b;c", "b"}, {false, 1, "a;b;c", "a"}, {false, 3, "a;b;c", "c"}, {false, 4, "a;b;c", ""},
        {true, 4, "a;b;c", "0"},  {true, 2, "a; ;c", "0"},  {false, 2, "a;;c", ""},   {false, 1, "", ""},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(FeldAusText(f.leerIstNull, f.n, QString::fromUtf8(f.text)), QString::fromUtf8(f.feld))
            << f.text << " " << f.n;
}

// Fields are trimmed and unquoted and the result ends with one extra empty field, also after a
// trailing separator. A doubled quote inside quotes gives one quote, a quote inside an unquoted
// field is kept, and an unclosed quote runs to the end of the line.
TEST(Felder, ZeileTeilenMitAnfuehrungszeichen) {
    struct Fall {
        const char* zeile;
        QStringList felder;
    } faelle[] = {
        {"a;b", {"a", "b", ""}},
        {"  a;b  ", {"a", "b", ""}},
        {"a;;c", {"a", "", "c", ""}},
        {"a;b;", {"a", "b", ""}},
        {"\"a;b\";c", {"a;b", "c", ""}},
        {"\"4711\";\"Apfel\"", {"4711", "Apfel", ""}},
        {"x; \"sp\" ;y", {"x", "sp", "y", ""}},
        {"\"er sagte \"\"ja\"\"\";2", {"er sagte \"ja\"", "2", ""}},
        {"12\" Pizza;3", {"12\" Pizza", "3", ""}},
        {"\"offen;bis zum Ende", {"offen;bis zum Ende", ""}},
        {"", {""}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(FelderTeilen(QString::fromUtf8(f.zeile), QLatin1Char(';')), f.felder) << f.zeile;
    // With a tab as separator a quoted tab stays inside its field.
    EXPECT_EQ(FelderTeilen(QStringLiteral("a\t\"b\tc\""), QLatin1Char('\t')), QStringList({"a", "b\tc", ""}));
}

TEST_F(Transfer, ImportAbZeileDreiZaehltAchtDatenzeilen) {
    QByteArray inhalt;
    for (int i = 1; i <= 10; ++i)
        inhalt += "Zeile " + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
    TImport imp;
    imp.DateiSetzen(datei("zehn.txt", inhalt));
    imp.ersteDatenzeile = 3;
    imp.abschlussmeldung = true;
    QList<std::pair<QString, int>> aufrufe;
    // Records each data line with its running number to check text and numbering.
    imp.zeile = [&](const QString& z, int n) { aufrufe << std::make_pair(z, n); };
    QList<Fortschritt> stand;
    // Keeps every progress report; the first must say started and the last must say finished with
    // 8 of 8.
    imp.fortschritt = [&](const Fortschritt& f) { stand << f; };
    const Laufergebnis r = imp.ausfuehren();
    EXPECT_TRUE(r.erfolgreich);
    EXPECT_EQ(r.meldung, "Datenimport fertig !");
    ASSERT_EQ(aufrufe.size(), 8);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(aufrufe[n - 1].first, QStringLiteral("Zeile %1").arg(n + 2));
        EXPECT_EQ(aufrufe[n - 1].second, n);
    }
    ASSERT_FALSE(stand.isEmpty());
    EXPECT_EQ(stand.first().status, "Datenimport gestartet");
    EXPECT_EQ(stand.last().status, "Datenimport fertig");
    EXPECT_EQ(stand.last().gesamt, 8);
    EXPECT_EQ(stand.last().aktuell, 8);
}

TEST_F(Transfer, FehlerInZeileSiebenSetztDieGanzeDateiZurueck) {
    QByteArray inhalt;
    for (int i = 1; i <= 9; ++i)
        inhalt += "Eintrag " + QByteArray::number(i) + "\n";
    TImport imp;
    imp.DateiSetzen(datei("neun.txt", inhalt));
    // With a connection set, the run happens in a transaction on it, so the five rows inserted
    // before the error are rolled back.
    imp.verbindung = &dm.haupt();
    imp.ersteDatenzeile = 2;
    // The file is only removed after a successful run; the failed run below keeps it.
    imp.dateiLoeschen = true;
    imp.zeile = [this](const QString& z, int n) {
        if (n == 6) throw basis::Fehler(QStringLiteral("kaputt"));
        dm.haupt().ausfuehren("insert into Protokoll (Aufzeichnung) values (?)", {z});
    };
    QStringList status;
    // Keeps only changes of status, so repeated reports of the same status are counted once.
    imp.fortschritt = [&](const Fortschritt& f) {
        if (status.isEmpty() || status.last() != f.status) status << f.status;
    };
    const Laufergebnis r = imp.ausfuehren();
    EXPECT_FALSE(r.erfolgreich);
    EXPECT_EQ(r.zeile, 7);
    // The error message joins the failure text and the file line with CR pairs.
    EXPECT_EQ(r.meldung,
              "Ein Fehler ist aufgetreten .Daten werden zurückgesetzt.Dies kann einige Minuten dauern.\r\r"
              "Fehler : kaputt\r\rBei Zeile : 7");
    EXPECT_EQ(protokollzeilen(), 0);
    EXPECT_EQ(status, QStringList({"Datenimport gestartet", "Daten werden zurückgesetzt (Rollback)",
                                   "Daten wurden zurückgesetzt !"}));
    EXPECT_TRUE(QFile::exists(imp.datei())) << "a failed run keeps its file";
    // No transaction may stay open after the rollback, or later statements would join it.
    EXPECT_EQ(dm.haupt().transaktionsTiefe(), 0);

    // Without the error every line is stored and the file goes.
    imp.zeile = [this](const QString& z, int) {
        dm.haupt().ausfuehren("insert into Protokoll (Aufzeichnung) values (?)", {z});
    };
    // The same import object runs again after the failure, this time storing all eight lines.
    EXPECT_TRUE(imp.ausfuehren().erfolgreich);
    EXPECT_EQ(protokollzeilen(), 8);
    EXPECT_FALSE(QFile::exists(imp.datei()));
}

// DateiSetzen already checks the path: a missing import file and a missing export folder throw
// EDatencheck, while an export file that does not exist yet is accepted.
TEST_F(Transfer, FehlendeDateiUndFehlenderOrdner) {
    TImport imp;
    try {
        imp.DateiSetzen(u.pfad("fehlt.txt"));
        FAIL();
    } catch (const EDatencheck& f) {
        EXPECT_EQ(f.text(), "Importdatei existiert nicht !");
    }
    TExportSqlAnAscii exp;
    try {
        exp.DateiSetzen(u.pfad("kein/ordner/export.txt"));
        FAIL();
    } catch (const EDatencheck& f) {
        EXPECT_EQ(f.text(), "Exportpfad existiert nicht !");
    }
    EXPECT_NO_THROW(exp.DateiSetzen(u.pfad("export.txt")));
}

// The header line is written even when the query returns no row, every line ends in CR LF, and the
// row writer gets 1-based row numbers.
TEST_F(Transfer, ExportSchreibtKopfUndZeilenMitCrLf) {
    struct Fall {
        const char* bedingung;
        QByteArray erwartet;
    } faelle[] = {
        {"1 = 0", "Text;Nr\r\n"},
        {"1 = 1", "Text;Nr\r\n1:Grüße\r\n2:zwei\r\n"},
    };
    // The rows are sorted by Benutzer, so 'Grüße' comes first as row 1 and 'zwei' second.
    dm.haupt().ausfuehren(
        "insert into Protokoll (Aufzeichnung, Benutzer) values ('Grüße', 'a'), ('zwei', 'b')");
    for (const Fall& f : faelle) {
        TExportSqlAnAscii exp;
        exp.DateiSetzen(u.pfad("export.txt"));
        exp.verbindung = &dm.haupt();
        exp.sql = QStringLiteral("select Aufzeichnung from Protokoll where %1 order by Benutzer")
                      .arg(QLatin1String(f.bedingung));
        exp.kopfzeile = QStringLiteral("Text;Nr");
        exp.abschlussmeldung = true;
        int vorher = 0, nachher = 0;
        // Counts the hook calls; the two hooks run two times in total per export.
        exp.vorher = [&] { ++vorher; };
        exp.nachher = [&] { ++nachher; };
        exp.zeilenschreiber = [](const data::Zeile& z, int n) {
            return QString::number(n) + ":" + z[0].toString();
        };
        const Laufergebnis r = exp.ausfuehren();
        EXPECT_TRUE(r.erfolgreich) << qPrintable(r.meldung);
        EXPECT_EQ(r.meldung, "Datenexport fertig !");
        EXPECT_EQ(lesen(exp.datei()), f.erwartet) << f.bedingung;
        EXPECT_EQ(vorher + nachher, 2);
    }
}

// The vorher hook adds a row that sorts before 'a' and is read by the query, so row 1 is Export
// begonnen, row 2 is a, and row 3, b, throws.
TEST_F(Transfer, ExportFehlerMeldetGeschriebeneZeilenUndSetztZurueck) {
    dm.haupt().ausfuehren("insert into Protokoll (Aufzeichnung) values ('a'), ('b'), ('c')");
    TExportSqlAnAscii exp;
    exp.DateiSetzen(u.pfad("export.txt"));
    exp.verbindung = &dm.haupt();
    exp.sql = QStringLiteral("select Aufzeichnung from Protokoll order by Aufzeichnung");
    exp.vorher = [this] {
        dm.haupt().ausfuehren("insert into Protokoll (Aufzeichnung) values ('Export begonnen')");
    };
    exp.zeilenschreiber = [](const data::Zeile& z, int n) {
        if (n == 3) throw basis::Fehler(QStringLiteral("voll"));
        return z[0].toString();
    };
    const Laufergebnis r = exp.ausfuehren();
    EXPECT_FALSE(r.erfolgreich);
    EXPECT_TRUE(r.meldung.endsWith("Fehler : voll\r\rBei Zeile : 3")) << qPrintable(r.meldung);
    // Lines written before the error stay in the file; only the database work is rolled back.
    EXPECT_EQ(lesen(exp.datei()), "Export begonnen\r\na\r\n") << "lines written stay";
    EXPECT_EQ(protokollzeilen(), 3) << "the hook's row was rolled back";
}

// Characters of the Windows-1252 set are written as single bytes, each character outside it
// becomes one question mark, and automatic detection reads the single-byte text back unchanged.
TEST_F(Transfer, ZeichensatzBeimSchreiben) {
    const QString text = QStringLiteral("Größe 5 € – ok");
    EXPECT_EQ(TextSchreiben(text, Zeichensatz::Windows1252), QByteArray("Gr\xF6\xDF"
                                                                        "e 5 \x80 \x96 ok"));
    EXPECT_EQ(TextSchreiben(text, Zeichensatz::Utf8), text.toUtf8());
    EXPECT_EQ(TextLesen(TextSchreiben(text, Zeichensatz::Windows1252), Zeichensatz::Automatisch), text);
    EXPECT_EQ(TextSchreiben(QStringLiteral("日本"), Zeichensatz::Windows1252), "??");
}

// Numbers get German grouping and a decimal comma, a full timestamp becomes day, month and year
// with the time, true becomes Wahr, a field holding the separator is quoted, null is empty, and a
// partial date stays as it is.
TEST_F(Transfer, SqlExportZeileFormatiert) {
    const data::Zeile z(std::make_shared<QStringList>(QStringList{"a", "b", "c", "d", "e", "f", "g"}),
                        {QVariant(1234.5), QVariant(qlonglong(7)),
                         QVariant(QStringLiteral("2024-03-05T14:07:09.000")), QVariant(true),
                         QVariant(QStringLiteral("x;y")), QVariant(), QVariant(QStringLiteral("2024-03"))});
    EXPECT_EQ(SqlExportZeile(z), "1.234,5;7;05.03.2024 14:07:09;Wahr;\"x;y\";;2024-03");
}

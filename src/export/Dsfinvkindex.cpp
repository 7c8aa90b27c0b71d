// The file set of the DSFinV-K as its index.xml declares it.
#include "export/Dsfinvk.h"

#include <QXmlStreamWriter>

namespace exporte {

// The name the DOCTYPE in index.xml points to (see DsfinvkIndex), so the text of GdpduDtd has to
// sit beside index.xml under exactly this file name.
const char* const kGdpduDtdDatei = "gdpdu-01-09-2004.dtd";
// The file name for the short check report that Pruefergebnis::bericht produces and the export
// writes beside its files.
const char* const kPruefberichtDatei = "Pruefbericht.txt";

namespace {

// A text column: `laenge` becomes MaxLength in index.xml and decimals stay 0. For example,
// A("NAME", 60) declares text of at most 60 characters.
Csvspalte A(const char* name, int laenge) {
    return {QLatin1String(name), false, laenge, 0};
}
// A numeric column with `stellen` decimals. Its length stays 0 and is never written, because
// DsfinvkIndex emits MaxLength only for text columns.
Csvspalte N(const char* name, int stellen) {
    return {QLatin1String(name), true, 0, stellen};
}

// Each prepend goes in front of the one before, so the three calls run in reverse. The result
// starts Z_KASSE_ID, Z_ERSTELLUNG, Z_NR, followed by the table's own columns. These are the
// columns by which the check finds each row's closing.
QList<Csvspalte> mitSchluessel(QList<Csvspalte> rest) {
    rest.prepend(N("Z_NR", 0));
    rest.prepend(A("Z_ERSTELLUNG", 30));
    rest.prepend(A("Z_KASSE_ID", 50));
    return rest;
}

// Builds one table. Every call in DsfinvkTabellen keeps the default `schluessel`, so every file,
// tse.csv included, starts with the three key columns.
Csvtabelle t(const char* datei, const char* name, const char* beschreibung, QList<Csvspalte> spalten,
             bool schluessel = true) {
    return {QLatin1String(datei), QLatin1String(name), QString::fromUtf8(beschreibung),
            schluessel ? mitSchluessel(std::move(spalten)) : std::move(spalten)};
}

} // namespace

QString Csvtabelle::kopf() const {
    QStringList namen;
    for (const Csvspalte& s : spalten)
        namen << s.name;
    return namen.join(QLatin1Char(';'));
}

// The column lists here must match both the files the export writes and the names the check reads
// them by, such as BON_ID, Z_NR or UMS_BRUTTO.
QList<Csvtabelle> DsfinvkTabellen(int zertifikatsteile) {
    QList<Csvspalte> tse{
        N("TSE_ID", 0),          A("TSE_SERIAL", 68),      A("TSE_SIG_ALGO", 21),       A("TSE_ZEITFORMAT", 31),
        A("TSE_PD_ENCODING", 5), A("TSE_PUBLIC_KEY", 512), A("TSE_ZERTIFIKAT_I", 1000), A("TSE_ZERTIFIKAT_II", 1000)};
    // Names for the third to tenth certificate part. Eight entries are indexed by i - 2.
    static const char* const roemisch[] = {"III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    for (int i = 2; i < zertifikatsteile && i < 10; ++i)
        tse << Csvspalte{QStringLiteral("TSE_ZERTIFIKAT_") + QLatin1String(roemisch[i - 2]), false, 1000, 0};
    // The list order is the order of the Table entries in index.xml. tse.csv goes through t as
    // well, so its key columns come before TSE_ID.
    return {
        t("cashpointclosing.csv", "Stamm_Abschluss", "Stammdaten Kassenabschluss",
          {A("Z_BUCHUNGSTAG", 25), A("TAXONOMIE_VERSION", 10), A("Z_START_ID", 40), A("Z_ENDE_ID", 40), A("NAME", 60),
           A("STRASSE", 60), A("PLZ", 10), A("ORT", 62), A("LAND", 3), A("STNR", 20), A("USTID", 15),
           N("Z_SE_ZAHLUNGEN", 2), N("Z_SE_BARZAHLUNGEN", 2)}),
        t("location.csv", "Stamm_Orte", "Stammdaten Orte",
          {A("LOC_NAME", 60), A("LOC_STRASSE", 60), A("LOC_PLZ", 10), A("LOC_ORT", 62), A("LOC_LAND", 3),
           A("LOC_USTID", 15)}),
        t("cashregister.csv", "Stamm_Kassen", "Stammdaten Kassen",
          {A("KASSE_BRAND", 50), A("KASSE_MODELL", 50), A("KASSE_SERIENNR", 70), A("KASSE_SW_BRAND", 50),
           A("KASSE_SW_VERSION", 50), A("KASSE_BASISWAEH_CODE", 3), A("KEINE_UST_ZUORDNUNG", 1)}),
        t("slaves.csv", "Stamm_Terminals", "Stammdaten Terminals",
          {A("TERMINAL_ID", 50), A("TERMINAL_BRAND", 50), A("TERMINAL_MODELL", 50), A("TERMINAL_SERIENNR", 70),
           A("TERMINAL_SW_BRAND", 50), A("TERMINAL_SW_VERSION", 50)}),
        t("pa.csv", "Stamm_Agenturen", "Stammdaten Agenturen",
          {N("AGENTUR_ID", 0), A("AGENTUR_NAME", 60), A("AGENTUR_STRASSE", 60), A("AGENTUR_PLZ", 10),
           A("AGENTUR_ORT", 62), A("AGENTUR_LAND", 3), A("AGENTUR_STNR", 20), A("AGENTUR_USTID", 15)}),
        t("tse.csv", "Stamm_TSE", "Stammdaten TSE", tse),
        t("vat.csv", "Stamm_USt", "Stammdaten Umsatzsteuer",
          {N("UST_SCHLUESSEL", 0), N("UST_SATZ", 2), A("UST_BESCHR", 55)}),
        t("businesscases.csv", "Z_GV_Typ", "Kassenabschluss Geschäftsvorfälle",
          {A("GV_TYP", 30), A("GV_NAME", 40), N("AGENTUR_ID", 0), N("UST_SCHLUESSEL", 0), N("Z_UMS_BRUTTO", 5),
           N("Z_UMS_NETTO", 5), N("Z_UST", 5)}),
        t("payment.csv", "Z_Zahlart", "Kassenabschluss Zahlarten",
          {A("ZAHLART_TYP", 25), A("ZAHLART_NAME", 60), N("Z_ZAHLART_BETRAG", 2)}),
        t("cash_per_currency.csv", "Z_Waehrungen", "Kassenabschluss Währungen",
          {A("ZAHLART_WAEH", 3), N("ZAHLART_BETRAG_WAEH", 2)}),
        t("transactions.csv", "Bonkopf", "Einzelaufzeichnung Bonkopf",
          {A("BON_ID", 40),    N("BON_NR", 0),      A("BON_TYP", 30),   A("BON_NAME", 60),    A("TERMINAL_ID", 50),
           A("BON_STORNO", 1), A("BON_START", 30),  A("BON_ENDE", 30),  A("BEDIENER_ID", 50), A("BEDIENER_NAME", 50),
           N("UMS_BRUTTO", 2), A("KUNDE_NAME", 50), A("KUNDE_ID", 50),  A("KUNDE_TYP", 50),   A("KUNDE_STRASSE", 60),
           A("KUNDE_PLZ", 10), A("KUNDE_ORT", 62),  A("KUNDE_LAND", 3), A("KUNDE_USTID", 15), A("BON_NOTIZ", 255)}),
        t("datapayment.csv", "Bonkopf_Zahlarten", "Einzelaufzeichnung Zahlarten",
          {A("BON_ID", 40), A("ZAHLART_TYP", 25), A("ZAHLART_NAME", 60), A("ZAHLWAEH_CODE", 3), N("ZAHLWAEH_BETRAG", 2),
           N("BASISWAEH_BETRAG", 2)}),
        t("lines.csv", "Bonpos", "Einzelaufzeichnung Positionen",
          {A("BON_ID", 40), A("POS_ZEILE", 50), A("GUTSCHEIN_NR", 50), A("ARTIKELTEXT", 255), A("POS_TERMINAL_ID", 50),
           A("GV_TYP", 30), A("GV_NAME", 40), A("INHAUS", 1), A("P_STORNO", 1), N("AGENTUR_ID", 0), A("ART_NR", 50),
           A("GTIN", 50), A("WARENGR_ID", 40), A("WARENGR", 50), N("MENGE", 3), N("FAKTOR", 3), A("EINHEIT", 50),
           N("STK_BR", 5)}),
        t("itemamounts.csv", "Bonpos_Preisfindung", "Einzelaufzeichnung Preisfindung",
          {A("BON_ID", 40), A("POS_ZEILE", 50), A("TYP", 20), N("UST_SCHLUESSEL", 0), N("PF_BRUTTO", 5),
           N("PF_NETTO", 5), N("PF_UST", 5)}),
        t("subitems.csv", "Bonpos_Zusatzinfo", "Einzelaufzeichnung Zusatzinformationen",
          {A("BON_ID", 40), A("POS_ZEILE", 50), A("ZI_ART_NR", 50), A("ZI_GTIN", 50), A("ZI_NAME", 60),
           A("ZI_WARENGR_ID", 40), A("ZI_WARENGR", 50), N("ZI_MENGE", 3), N("ZI_FAKTOR", 3), A("ZI_EINHEIT", 50),
           N("ZI_UST_SCHLUESSEL", 0), N("ZI_BASISPREIS_BRUTTO", 5), N("ZI_BASISPREIS_NETTO", 5),
           N("ZI_BASISPREIS_UST", 5)}),
        t("transactions_tse.csv", "TSE_Transaktionen", "Einzelaufzeichnung TSE-Transaktionen",
          {A("BON_ID", 40), N("TSE_ID", 0), N("TSE_TANR", 0), A("TSE_TA_START", 30), A("TSE_TA_ENDE", 30),
           A("TSE_TA_VORGANGSART", 30), N("TSE_TA_SIGZ", 0), A("TSE_TA_SIG", 512), A("TSE_TA_FEHLER", 200),
           A("TSE_VORGANGSDATEN", 1000)}),
        t("transactions_vat.csv", "Bonkopf_USt", "Einzelaufzeichnung Umsatzsteuer",
          {A("BON_ID", 40), N("UST_SCHLUESSEL", 0), N("BON_BRUTTO", 5), N("BON_NETTO", 5), N("BON_UST", 5)}),
        t("lines_vat.csv", "Bonpos_USt", "Einzelaufzeichnung Umsatzsteuer der Positionen",
          {A("BON_ID", 40), A("POS_ZEILE", 50), N("UST_SCHLUESSEL", 0), N("POS_BRUTTO", 5), N("POS_NETTO", 5),
           N("POS_UST", 5)}),
        t("allocation_groups.csv", "Bonkopf_AbrKreis", "Einzelaufzeichnung Abrechnungskreise",
          {A("BON_ID", 40), A("ABRECHNUNGSKREIS", 50)}),
        t("references.csv", "Bon_Referenzen", "Einzelaufzeichnung Referenzen",
          {A("BON_ID", 40), A("POS_ZEILE", 50), A("REF_TYP", 20), A("REF_NAME", 40), A("REF_DATUM", 30),
           A("REF_Z_KASSE_ID", 50), N("REF_Z_NR", 0), A("REF_BON_ID", 40)}),
    };
}

// QXmlStreamWriter writes UTF-8 into the byte array. Auto-formatting puts each element on its own
// LF-ended line, which the end of this function turns into CR LF.
QByteArray DsfinvkIndex(const QList<Csvtabelle>& tabellen) {
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument(QStringLiteral("1.0"));
    // A relative SYSTEM id, so a reader looks for the DTD in the same folder as index.xml.
    w.writeDTD(QStringLiteral("<!DOCTYPE DataSet SYSTEM \"%1\">").arg(QLatin1String(kGdpduDtdDatei)));
    w.writeStartElement(QStringLiteral("DataSet"));
    w.writeTextElement(QStringLiteral("Version"), QStringLiteral("1.0"));
    // The DTD requires Name, Location and Comment in this order, so Location is written even
    // though it holds only a dash.
    w.writeStartElement(QStringLiteral("DataSupplier"));
    w.writeTextElement(QStringLiteral("Name"), QStringLiteral("ORVEN-POS"));
    w.writeTextElement(QStringLiteral("Location"), QStringLiteral("-"));
    w.writeTextElement(QStringLiteral("Comment"), QStringLiteral("DSFinV-K"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Media"));
    w.writeTextElement(QStringLiteral("Name"), QStringLiteral("DSFinV-K"));
    // The children of Table must follow the DTD's order: URL, Name, Description, the encoding, the
    // DecimalSymbol and DigitGroupingSymbol pair, Range, then VariableLength.
    for (const Csvtabelle& t : tabellen) {
        w.writeStartElement(QStringLiteral("Table"));
        w.writeTextElement(QStringLiteral("URL"), t.datei);
        w.writeTextElement(QStringLiteral("Name"), t.name);
        w.writeTextElement(QStringLiteral("Description"), t.beschreibung);
        w.writeEmptyElement(QStringLiteral("UTF8"));
        w.writeTextElement(QStringLiteral("DecimalSymbol"), QStringLiteral("."));
        w.writeTextElement(QStringLiteral("DigitGroupingSymbol"), QStringLiteral(","));
        w.writeStartElement(QStringLiteral("Range"));
        // Data starts at record 2, because the first line of each file is the header from
        // Csvtabelle::kopf.
        w.writeTextElement(QStringLiteral("From"), QStringLiteral("2"));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("VariableLength"));
        w.writeTextElement(QStringLiteral("ColumnDelimiter"), QStringLiteral(";"));
        w.writeTextElement(QStringLiteral("RecordDelimiter"), QStringLiteral("@CRLF@"));
        w.writeTextElement(QStringLiteral("TextEncapsulator"), QStringLiteral("\""));
        // Numeric columns get Accuracy only when they have decimals, so N("Z_NR", 0) gives a
        // Numeric element without content, which the DTD allows. Text columns get an empty
        // AlphaNumeric followed by MaxLength, as in the DTD's (AlphaNumeric, MaxLength?).
        for (const Csvspalte& s : t.spalten) {
            w.writeStartElement(QStringLiteral("VariableColumn"));
            w.writeTextElement(QStringLiteral("Name"), s.name);
            if (s.zahl) {
                w.writeStartElement(QStringLiteral("Numeric"));
                if (s.stellen > 0) w.writeTextElement(QStringLiteral("Accuracy"), QString::number(s.stellen));
                w.writeEndElement();
            } else {
                w.writeEmptyElement(QStringLiteral("AlphaNumeric"));
                w.writeTextElement(QStringLiteral("MaxLength"), QString::number(s.laenge));
            }
            w.writeEndElement();
        }
        w.writeEndElement(); // VariableLength
        w.writeEndElement(); // Table
    }
    w.writeEndElement(); // Media
    w.writeEndElement(); // DataSet
    w.writeEndDocument();
    // CR LF line ends and a byte order mark, as the standard's own file has them.
    xml.replace("@CRLF@", "&#13;&#10;");
    // Must come after the marker swap. The references contain no raw LF, and the writer's own line
    // ends are plain LF, so no line end is doubled.
    xml.replace("\n", "\r\n");
    // The three bytes are the UTF-8 byte order mark.
    return QByteArray("\xEF\xBB\xBF") + xml;
}

// The text written under kGdpduDtdDatei. Its content models fix the element order that
// DsfinvkIndex keeps, and its line ends are CR LF like index.xml's.
QByteArray GdpduDtd() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- GDPdU description of a data carrier handed to the tax authorities. -->\r\n"
        "<!ELEMENT DataSet (Version, DataSupplier?, Command*, Media+, Command*)>\r\n"
        "<!ELEMENT Version (#PCDATA)>\r\n"
        "<!ELEMENT DataSupplier (Name, Location, Comment)>\r\n"
        "<!ELEMENT Location (#PCDATA)>\r\n"
        "<!ELEMENT Comment (#PCDATA)>\r\n"
        "<!ELEMENT Command (#PCDATA)>\r\n"
        "<!ELEMENT Media (Name, Command*, Table*, Command*)>\r\n"
        "<!ELEMENT Table (URL, Name?, Description?, Validity?, (ANSI | Macintosh | OEM | UTF16 | UTF7 | UTF8)?,\r\n"
        "                 (DecimalSymbol, DigitGroupingSymbol)?, SkipNumBytes?, Range?, Epoch?,\r\n"
        "                 (VariableLength | FixedLength))>\r\n"
        "<!ELEMENT URL (#PCDATA)>\r\n"
        "<!ELEMENT Name (#PCDATA)>\r\n"
        "<!ELEMENT Description (#PCDATA)>\r\n"
        "<!ELEMENT Validity (Range, Format?)>\r\n"
        "<!ELEMENT Format (#PCDATA)>\r\n"
        "<!ELEMENT ANSI EMPTY>\r\n"
        "<!ELEMENT Macintosh EMPTY>\r\n"
        "<!ELEMENT OEM EMPTY>\r\n"
        "<!ELEMENT UTF16 EMPTY>\r\n"
        "<!ELEMENT UTF7 EMPTY>\r\n"
        "<!ELEMENT UTF8 EMPTY>\r\n"
        "<!ELEMENT DecimalSymbol (#PCDATA)>\r\n"
        "<!ELEMENT DigitGroupingSymbol (#PCDATA)>\r\n"
        "<!ELEMENT SkipNumBytes (#PCDATA)>\r\n"
        "<!ELEMENT Range (From, (To | Length)?)>\r\n"
        "<!ELEMENT From (#PCDATA)>\r\n"
        "<!ELEMENT To (#PCDATA)>\r\n"
        "<!ELEMENT Length (#PCDATA)>\r\n"
        "<!ELEMENT Epoch (#PCDATA)>\r\n"
        "<!ELEMENT VariableLength (ColumnDelimiter?, RecordDelimiter?, TextEncapsulator?,\r\n"
        "                          VariablePrimaryKey*, VariableColumn*, ForeignKey*)>\r\n"
        "<!ELEMENT ColumnDelimiter (#PCDATA)>\r\n"
        "<!ELEMENT RecordDelimiter (#PCDATA)>\r\n"
        "<!ELEMENT TextEncapsulator (#PCDATA)>\r\n"
        "<!ELEMENT VariablePrimaryKey (Name, Description?, (Numeric | (AlphaNumeric, MaxLength?) | Date), Map*)>\r\n"
        "<!ELEMENT VariableColumn (Name, Description?, (Numeric | (AlphaNumeric, MaxLength?) | Date), Map*)>\r\n"
        "<!ELEMENT FixedLength (Length?, FixedPrimaryKey*, FixedColumn*, ForeignKey*)>\r\n"
        "<!ELEMENT FixedPrimaryKey (Name, Description?, (Numeric | (AlphaNumeric, MaxLength?) | Date), Map*, "
        "FixedRange)>\r\n"
        "<!ELEMENT FixedColumn (Name, Description?, (Numeric | (AlphaNumeric, MaxLength?) | Date), Map*, "
        "FixedRange)>\r\n"
        "<!ELEMENT FixedRange (From, (To | Length))>\r\n"
        "<!ELEMENT Numeric ((ImpliedAccuracy | Accuracy)?)>\r\n"
        "<!ELEMENT ImpliedAccuracy (#PCDATA)>\r\n"
        "<!ELEMENT Accuracy (#PCDATA)>\r\n"
        "<!ELEMENT AlphaNumeric EMPTY>\r\n"
        "<!ELEMENT MaxLength (#PCDATA)>\r\n"
        "<!ELEMENT Date (Format?)>\r\n"
        "<!ELEMENT Map (Description?, From, To)>\r\n"
        "<!ELEMENT ForeignKey (Name+, References, Alias*)>\r\n"
        "<!ELEMENT References (#PCDATA)>\r\n"
        "<!ELEMENT Alias (From, To)>\r\n");
}

} // namespace exporte

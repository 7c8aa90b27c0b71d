/*
 * Runs a shop on the register's core object in a Testumgebung folder. The constructor sets VAT
 * rates and printer, lets the test change settings, then runs the two-step start (open databases,
 * finish start) and loads the sale. Helpers add articles by SQL on the main database, drive the
 * sale through keypad presses and read stored rows back. neustarten destroys the core before
 * building a new one on the same folder and ini file.
 */
#include "Testladen.h"

#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <gtest/gtest.h>

Testladen::Testladen(const std::function<void(basis::Einstellungen&)>& vorStart)
    : m_kasse(std::make_unique<shell::Kasse>(u.datenordner(), u.iniDatei())) {
    basis::Einstellungen& es = e();
    es.setzen("ed_mwst_a.Text", "20");
    es.setzen("ed_mwst_b.Text", "10");
    es.setzen("cb_drucker.Text", "PDF");
    // vorStart runs after the defaults, so it can override them, and before start() reads the
    // settings.
    if (vorStart) vorStart(es);
    start();
}

void Testladen::start() {
    const shell::Startergebnis offen = m_kasse->datenbankenOeffnen(std::nullopt);
    // EXPECT lets the test go on after a failed start, with message and error text in the failure
    // output.
    EXPECT_TRUE(offen.weiter()) << qPrintable(offen.meldung + " " + offen.fehler);
    const shell::Startergebnis ende = m_kasse->startAbschliessen();
    EXPECT_TRUE(ende.weiter()) << qPrintable(ende.meldung);
    // Replaced on every start, so after neustarten it holds only the new start's notes.
    hinweise = ende.hinweise;
    verkauf().laden();
}

Testladen::~Testladen() = default;

void Testladen::neustarten() {
    // Reset first so the old core has closed before a new one opens the same files.
    m_kasse.reset(); // closes: settings saved, devices released
    m_kasse = std::make_unique<shell::Kasse>(u.datenordner(), u.iniDatei());
    start();
}

data::Tdm_datenbank& Testladen::dm() { return m_kasse->datenbank(); }
basis::Einstellungen& Testladen::e() { return m_kasse->einstellungen(); }
kasse::Verkauf& Testladen::verkauf() { return m_kasse->verkauf(); }

void Testladen::artikel(const QString& nr, int mwst, double preis, const QString& ean, const QString& name) {
    // Unit 'Stk' and purchase price 1 are fixed; an empty name or EAN becomes "Name <nr>" or
    // "EAN<nr>".
    dm().haupt().ausfuehren("insert into Artikelstamm (Artikel, Name_AR, Einheit, MWST, Preis1, Einkaufspreis, EANCode) "
                            "values (?, ?, 'Stk', ?, ?, 1, ?)",
                            {nr, name.isEmpty() ? "Name " + nr : name, mwst, preis, ean.isEmpty() ? "EAN" + nr : ean});
}

void Testladen::tippen(const QString& text, int taste) {
    kasse::Verkauf& v = verkauf();
    // Clearing first keeps earlier input from prefixing the typed number.
    v.tasteDruecken(kasse::Taste::Loeschen);
    for (QChar c : text) {
        if (c == QLatin1Char(',')) v.tasteDruecken(kasse::Taste::Komma);
        else if (c == QLatin1Char('-')) v.tasteDruecken(kasse::Taste::Minus);
        else v.tasteDruecken(c.digitValue());
    }
    v.tasteDruecken(taste);
}

void Testladen::erfassen(const QString& nr, const QString& preis, const QString& menge, const QString& rabatt) {
    kasse::TArtikelDatenX d;
    d.Artikel = nr;
    d.Name = "Name " + nr;
    // The article comes with price 0; the price typed next sets it.
    d.Artikelpreis_1 = 0;
    verkauf().ArtikelHinzufuegen(d);
    tippen(preis, kasse::Taste::Preis);
    // Quantity 1 and discount 0 need no keys.
    if (menge != QLatin1String("1")) tippen(menge, kasse::Taste::Menge);
    if (rabatt != QLatin1String("0")) tippen(rabatt, kasse::Taste::Rabatt);
}

QList<data::Zeile> Testladen::zeilen(const QString& bedingung) {
    // bedingung goes into the SQL text as it stands.
    return dm().haupt().lesen("select * from Barverkaeufe where " + bedingung + " order by ID_Barverkaufspositionen");
}

QVariant Testladen::wert(const QString& sql, const QVariantList& werte) { return dm().haupt().wert(sql, werte); }

int Testladen::lokaleZeilen() { return dm().lokal().wert("select count(*) from Artikelpositionen").toInt(); }

int Testladen::protokoll(const QString& muster) {
    return wert("select count(*) from Protokoll where Aufzeichnung like ?", {muster}).toInt();
}

namespace {
template <class T> T zahl(const char* text) {
    T wert;
    // A text that does not parse records a failure naming the text.
    EXPECT_TRUE(T::ausText(QString::fromUtf8(text), wert)) << text;
    return wert;
}
} // namespace

basis::Geld G(const char* text) { return zahl<basis::Geld>(text); }
basis::Menge M(const char* text) { return zahl<basis::Menge>(text); }
basis::Prozent P(const char* text) { return zahl<basis::Prozent>(text); }

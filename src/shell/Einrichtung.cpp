/*
 * Checks and stores the data a shop enters on its first start. Vorschlag fills a Daten from the
 * current settings: it drops placeholders and splits the stored town line into postcode and town.
 * Pruefen returns every invalid field with its message. Uebernehmen runs Pruefen again against the
 * printers the print system offers before it writes anything. It writes the fields in the stored
 * form that Vorschlag reads back (town line "PLZ Ort", telephone with "Tel.: "), presets the
 * country's VAT rates only while no sale is stored, saves at once and returns notes on what is
 * left to do. Fiscal modes are only read here, never switched.
 */
#include "shell/Einrichtung.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Firmendaten.h"
#include "data/Tdm_datenbank.h"
#include "report/Drucksystem.h"
#include "shell/Kasse.h"
#include "shell/Startregeln.h"

#include <QRegularExpression>

using namespace basis;

namespace shell::Einrichtung {

namespace {

// The PIN a new installation starts with, documented for the owner, and so no PIN of a set-up shop.
const QString kVoreingestelltePin = QStringLiteral("9481");

// Matches the whole text, not a part of it, because the pattern is wrapped in ^(?:…)$: \d{5}
// accepts "80331" but not "803310" or "D-80331". The expression is built anew on each call.
bool passt(const QString& text, const char* muster) {
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(muster))).match(text).hasMatch();
}

// Counts only the digit characters and ignores separators: "12/345/67890" gives 10, "0941 123456"
// gives 10.
int ziffern(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if (c.isDigit()) ++n;
    return n;
}

// True for a blank value, or for one that, once trimmed, equals the placeholder Platzhalter
// returns for that settings key. A new installation's preset text therefore counts as not entered.
bool fehlt(const QString& wert, const char* schluessel) {
    const QString t = wert.trimmed();
    return t.isEmpty() || t == Platzhalter(QLatin1String(schluessel));
}

// What the user typed as "Tel.: 0941 1234" or "0941 1234": the number alone.
QString telefonnummer(const QString& zeile) {
    // Strips an optional leading "Tel" or "Telefon", a dot and a colon, in any letter case: "Tel.:
    // 0941 1234" and "telefon 0941 1234" both give "0941 1234". Text without such a prefix is only
    // trimmed.
    static const QRegularExpression vorne(QStringLiteral("^\\s*Tel(?:efon)?\\.?\\s*:?\\s*"),
                                          QRegularExpression::CaseInsensitiveOption);
    return QString(zeile).remove(vorne).trimmed();
}

// Removes every whitespace character and upper-cases the rest, so "de 123 456 789" becomes
// "DE123456789" before the DE/ATU patterns are checked and before it is stored.
QString uidNormal(const QString& uid) {
    return QString(uid).remove(QRegularExpression(QStringLiteral("\\s"))).toUpper();
}

// The name the messages give the VAT id field.
QString uidName(Land land) {
    // Land::Keiner, and any value outside the enum, fall through to the combined name.
    switch (land) {
    case Land::Deutschland:
        return QStringLiteral("USt-IdNr.");
    case Land::Oesterreich:
        return QStringLiteral("UID-Nummer");
    case Land::Keiner:
        break;
    }
    return QStringLiteral("USt-IdNr./UID");
}

// Four rate texts in the settings' own format (decimal comma, no percent sign), plus the text the
// notes show.
struct Saetze {
    const char* werte[4];
    const char* text;
};
// The VAT rates A to D of a country, as the settings page takes them (the Austrian order is the one RKSV needs).
const Saetze* landessaetze(Land land) {
    static const Saetze deutschland{{"19", "7", "10,7", "0"}, "19 %, 7 %, 10,7 %, 0 %"};
    static const Saetze oesterreich{{"20", "10", "13", "0"}, "20 %, 10 %, 13 %, 0 %"};
    // Land::Keiner gets no preset rates, so Uebernehmen leaves the stored rates untouched.
    if (land == Land::Deutschland) return &deutschland;
    if (land == Land::Oesterreich) return &oesterreich;
    return nullptr;
}

// Parses each preset text with Prozent::ausText and compares it with the stored rate read as
// satz(1) to satz(4), hence i + 1. A preset that fails to parse also counts as a mismatch.
bool saetzeGleich(const Einstellungen& e, const Saetze& s) {
    try {
        const TMwStSaetze ist = e.MwStSaetzeLesen();
        for (int i = 0; i < 4; ++i) {
            Prozent soll;
            if (!Prozent::ausText(QLatin1String(s.werte[i]), soll) || ist.satz(i + 1) != soll) return false;
        }
        return true;
    } catch (const Fehler&) {
        return false; // a rate that is no number fits no country
    }
}

// True as soon as either the sales table or BarverkaeufeVerschieben holds a row; limit 1 keeps
// each query from reading more than one.
bool verkaeufeGespeichert(data::Tdm_datenbank& dm) {
    data::Verbindung& v = dm.haupt();
    return v.ersteZeile(QStringLiteral("select 1 from Barverkaeufe limit 1")).has_value() ||
           v.ersteZeile(QStringLiteral("select 1 from BarverkaeufeVerschieben limit 1")).has_value();
}

} // namespace

// The index equals the Land value, so Laendernamen().value(int(land)) gives the country's name.
QStringList Laendernamen() {
    return {QStringLiteral("Deutschland"), QStringLiteral("Österreich"), QStringLiteral("keiner")};
}

bool Noetig(const Einstellungen& e) {
    return FirmendatenFehlen(e);
}

// The parameter is unused: every country gets the same label.
QString SteuernummerTitel(Land) {
    return QStringLiteral("Steuernummer");
}

QString UidTitel(Land land) {
    switch (land) {
    case Land::Deutschland:
        return QStringLiteral("USt-IdNr. (DE…)");
    case Land::Oesterreich:
        return QStringLiteral("UID-Nummer (ATU…)");
    case Land::Keiner:
        break;
    }
    return QStringLiteral("USt-IdNr. / UID");
}

Daten Vorschlag(const Einstellungen& e, const QStringList& drucker, const QString& standarddrucker) {
    // Reads a setting trimmed and turns a placeholder into an empty field, so the form starts
    // blank wherever nothing real was entered.
    auto wert = [&e](const char* schluessel) {
        const QString t = e.text(QLatin1String(schluessel)).trimmed();
        return fehlt(t, schluessel) ? QString() : t;
    };
    Daten d;
    d.firma = wert("ed_firma.Text");
    d.strasse = wert("ed_strasse.Text");
    d.plz = wert("ed_plz.Text");
    d.ort = wert("ed_ort.Text");
    // The receipt's town line holds the postcode in front.
    static const QRegularExpression vorne(QStringLiteral("^(\\d{4,5})\\s+(\\S.*)$"));
    // A town line like "80331 München" is split when the postcode field is empty or holds the same
    // number, giving plz "80331" and ort "München". With plz "1010" and ort "80331 München" both
    // stay as they are, and Pruefen then rejects the town for starting with a digit.
    if (const QRegularExpressionMatch m = vorne.match(d.ort);
        m.hasMatch() && (d.plz.isEmpty() || d.plz == m.captured(1))) {
        d.plz = m.captured(1);
        d.ort = m.captured(2);
    }
    d.telefon = telefonnummer(wert("ed_telefon.Text"));
    // Tax number and VAT id are taken as stored, without the placeholder check.
    d.steuernummer = e.text(QStringLiteral("ed_steuernummer.Text")).trimmed();
    d.uidnummer = e.text(QStringLiteral("ed_uidnummer.Text")).trimmed();
    // When both are empty, the combined line ed_firmennummer is offered in the tax number field
    // exactly as stored.
    if (d.steuernummer.isEmpty() && d.uidnummer.isEmpty())
        d.steuernummer = e.text(QStringLiteral("ed_firmennummer.Text")).trimmed();
    const int land = e.zahl(QStringLiteral("cb_land.ItemIndex"));
    // A stored index outside 0 to 2 falls back to Deutschland. A fiscal mode that is on then
    // overrides it, and RKSV is tested before KassenSichV when both are on.
    d.land = land >= 0 && land <= 2 ? Land(land) : Land::Deutschland;
    // A fiscal mode that is on names the country.
    if (e.an(QStringLiteral("sw_rksv2017.StateOn")))
        d.land = Land::Oesterreich;
    else if (e.an(QStringLiteral("sw_kassensichv.StateOn")))
        d.land = Land::Deutschland;
    // Takes the stored printer if the list offers it, else the system default if offered, else the
    // first entry. With an empty list, value(0) yields an empty name, which Pruefen reports.
    const QString gespeichert = e.text(QStringLiteral("cb_drucker.Text"));
    if (drucker.contains(gespeichert))
        d.drucker = gespeichert;
    else if (drucker.contains(standarddrucker))
        d.drucker = standarddrucker;
    else
        d.drucker = drucker.value(0);
    return d;
}

// Checks the fields in form order and collects the messages. Each field key gets at most one
// message: the one from the first failing test in its else-if chain.
QList<Fehlerfeld> Pruefen(const Daten& d, const QStringList& drucker) {
    QList<Fehlerfeld> f;
    auto fehler = [&f](const char* feld, const QString& meldung) { f << Fehlerfeld{QLatin1String(feld), meldung}; };
    const Land land = d.land;

    const QString firma = d.firma.trimmed();
    if (fehlt(firma, "ed_firma.Text"))
        fehler("ed_firma", QStringLiteral("Firma: bitte den Namen der Firma eintragen."));
    else if (firma.size() > 60)
        fehler("ed_firma", QStringLiteral("Firma: höchstens 60 Zeichen."));

    const QString strasse = d.strasse.trimmed();
    if (fehlt(strasse, "ed_strasse.Text"))
        fehler("ed_strasse", QStringLiteral("Straße: bitte Straße und Hausnummer eintragen."));
    else if (strasse.size() > 60)
        fehler("ed_strasse", QStringLiteral("Straße: höchstens 60 Zeichen."));

    const QString plz = d.plz.trimmed();
    // The postcode pattern follows the country: five digits in Germany, four in Austria. Without a
    // country it takes 3 to 10 characters that start and end with a letter or digit, with spaces
    // and hyphens allowed inside, so "SW1A 1AA" passes.
    if (plz.isEmpty())
        fehler("ed_plz", QStringLiteral("PLZ: bitte die Postleitzahl eintragen."));
    else if (land == Land::Deutschland && !passt(plz, "\\d{5}"))
        fehler("ed_plz", QStringLiteral("PLZ: in Deutschland fünf Ziffern, z. B. 80331."));
    else if (land == Land::Oesterreich && !passt(plz, "\\d{4}"))
        fehler("ed_plz", QStringLiteral("PLZ: in Österreich vier Ziffern, z. B. 1010."));
    else if (land == Land::Keiner && !passt(plz, "[A-Za-z0-9][A-Za-z0-9 -]{1,8}[A-Za-z0-9]"))
        fehler("ed_plz", QStringLiteral("PLZ: 3 bis 10 Buchstaben oder Ziffern."));

    const QString ort = d.ort.trimmed();
    // Past the first test ort is not empty, so front() has a character; a leading digit means the
    // postcode was typed into the town.
    if (fehlt(ort, "ed_ort.Text"))
        fehler("ed_ort", QStringLiteral("Ort: bitte den Ort eintragen."));
    else if (ort.front().isDigit())
        fehler("ed_ort", QStringLiteral("Ort: ohne Postleitzahl eintragen, die gehört ins Feld PLZ."));
    else if (ort.size() > 50)
        fehler("ed_ort", QStringLiteral("Ort: höchstens 50 Zeichen."));

    // The telephone is optional: an empty number passes all three tests. The 30-character limit is
    // checked only once the characters and the digit count are right.
    const QString telefon = telefonnummer(d.telefon);
    if (!telefon.isEmpty() && !passt(telefon, "\\+?[0-9 /()\\-.]+"))
        fehler("ed_telefon", QStringLiteral("Telefon: nur Ziffern, Leerzeichen und + / - ( ), z. B. 0941 123456."));
    else if (!telefon.isEmpty() && ziffern(telefon) < 5)
        fehler("ed_telefon", QStringLiteral("Telefon: mindestens 5 Ziffern, z. B. 0941 123456."));
    else if (telefon.size() > 30)
        fehler("ed_telefon", QStringLiteral("Telefon: höchstens 30 Zeichen."));

    const QString stnr = d.steuernummer.trimmed();
    const QString uid = uidNormal(d.uidnummer);
    // The message for both being missing is filed under ed_steuernummer, whatever the country.
    if (stnr.isEmpty() && uid.isEmpty()) {
        fehler("ed_steuernummer", QStringLiteral("%1 oder %2: bitte mindestens eines von beiden eintragen.")
                                      .arg(SteuernummerTitel(land), uidName(land)));
    }
    if (!stnr.isEmpty()) {
        const int n = ziffern(stnr);
        // Checks the format first (a digit, then digits, spaces, slashes or hyphens, at most 20
        // characters), then the digit count per country. "12/345/67890" has 10 digits, so it
        // passes in Germany and fails in Austria, which needs 9.
        if (!passt(stnr, "[0-9][0-9 /\\-]*") || stnr.size() > 20)
            fehler("ed_steuernummer", QStringLiteral("Steuernummer: nur Ziffern, Leerzeichen, / und -, höchstens 20 "
                                                     "Zeichen."));
        else if (land == Land::Deutschland && (n < 10 || n > 13))
            fehler("ed_steuernummer", QStringLiteral("Steuernummer: in Deutschland 10 bis 13 Ziffern, z. B. "
                                                     "12/345/67890."));
        else if (land == Land::Oesterreich && n != 9)
            fehler("ed_steuernummer", QStringLiteral("Steuernummer: in Österreich 9 Ziffern, z. B. 12 345/6789."));
        else if (land == Land::Keiner && n < 5)
            fehler("ed_steuernummer", QStringLiteral("Steuernummer: mindestens 5 Ziffern."));
    }
    if (!uid.isEmpty()) {
        // Checked after normalising, so "atu 1234 5678" passes as ATU12345678. Without a country,
        // any two capital letters followed by 2 to 13 letters or digits are accepted.
        if (land == Land::Deutschland && !passt(uid, "DE\\d{9}"))
            fehler("ed_uidnummer", QStringLiteral("USt-IdNr.: DE und 9 Ziffern, z. B. DE123456789."));
        else if (land == Land::Oesterreich && !passt(uid, "ATU\\d{8}"))
            fehler("ed_uidnummer", QStringLiteral("UID-Nummer: ATU und 8 Ziffern, z. B. ATU12345678."));
        else if (land == Land::Keiner && !passt(uid, "[A-Z]{2}[0-9A-Z]{2,13}"))
            fehler("ed_uidnummer",
                   QStringLiteral("USt-IdNr./UID: Ländercode und Nummer, höchstens 15 Zeichen, z. B. DE123456789."));
    }

    // Only the first failing PIN rule is reported. The mismatch of the repeated PIN goes on
    // ed_verwaltungspin2 and is checked only once the PIN itself is acceptable.
    if (d.pin.isEmpty())
        fehler("ed_verwaltungspin", QStringLiteral("Verwaltungs-PIN: bitte eine PIN aus 4 bis 8 Ziffern eintragen."));
    else if (!passt(d.pin, "\\d{4,8}"))
        fehler("ed_verwaltungspin", QStringLiteral("Verwaltungs-PIN: nur 4 bis 8 Ziffern."));
    else if (d.pin == Startregeln::kServicePin)
        fehler("ed_verwaltungspin",
               QStringLiteral("Verwaltungs-PIN: %1 ist die Service-PIN, bitte eine eigene wählen.").arg(d.pin));
    else if (d.pin == kVoreingestelltePin)
        fehler(
            "ed_verwaltungspin",
            QStringLiteral("Verwaltungs-PIN: %1 ist voreingestellt und bekannt, bitte eine eigene wählen.").arg(d.pin));
    else if (d.pinWiederholung != d.pin)
        fehler("ed_verwaltungspin2", QStringLiteral("PIN wiederholen: stimmt nicht mit der Verwaltungs-PIN überein."));

    // The printer must be one the list offers, so a stored name of a printer that is not offered
    // is rejected.
    if (d.drucker.trimmed().isEmpty())
        fehler("cb_drucker", QStringLiteral("Bondrucker: bitte einen Drucker wählen."));
    else if (!drucker.contains(d.drucker))
        fehler("cb_drucker",
               QStringLiteral("Bondrucker: „%1“ ist nicht eingerichtet, bitte einen aus der Liste wählen.")
                   .arg(d.drucker));
    return f;
}

// The VAT id wins over the tax number: with both set, "DE123456789" prints as "USt-IdNr.:
// DE123456789". Austria labels it "UID: ", every other country "USt-IdNr.: ", and both empty give
// an empty line.
QString Steuerzeile(Land land, const QString& steuernummer, const QString& uidnummer) {
    const QString uid = uidNormal(uidnummer);
    if (!uid.isEmpty())
        return (land == Land::Oesterreich ? QStringLiteral("UID: ") : QStringLiteral("USt-IdNr.: ")) + uid;
    const QString stnr = steuernummer.trimmed();
    return stnr.isEmpty() ? QString() : QStringLiteral("St.-Nr.: ") + stnr;
}

// Validation comes before any setzen call, so invalid data leave the settings untouched.
QStringList Uebernehmen(Kasse& kasse, const Daten& d) {
    QStringList drucker;
    try {
        // If the print system cannot list its printers, only the PDF printer counts as offered, so
        // Pruefen then accepts only that one.
        drucker = kasse.drucksystem().druckerListe();
    } catch (const std::exception&) {
        drucker = {report::Drucksystem::kPdf};
    }
    // Only the first message of Pruefen's list is thrown.
    if (const QList<Fehlerfeld> f = Pruefen(d, drucker); !f.isEmpty()) throw Fehler(f.first().meldung);

    Einstellungen& e = kasse.einstellungen();
    const QString plz = d.plz.trimmed(), telefon = telefonnummer(d.telefon);
    const QString stnr = d.steuernummer.trimmed(), uid = uidNormal(d.uidnummer);
    e.setzen(QStringLiteral("ed_firma.Text"), d.firma.trimmed());
    e.setzen(QStringLiteral("ed_strasse.Text"), d.strasse.trimmed());
    e.setzen(QStringLiteral("ed_plz.Text"), plz);
    // Stored as "PLZ Ort", e.g. "80331 München", the form Vorschlag splits back into its two
    // fields.
    e.setzen(QStringLiteral("ed_ort.Text"), plz + QLatin1Char(' ') + d.ort.trimmed());
    // Stored with the "Tel.: " prefix, which telefonnummer strips again when Vorschlag reads it.
    e.setzen(QStringLiteral("ed_telefon.Text"), telefon.isEmpty() ? QString() : QStringLiteral("Tel.: ") + telefon);
    e.setzen(QStringLiteral("ed_steuernummer.Text"), stnr);
    e.setzen(QStringLiteral("ed_uidnummer.Text"), uid);
    // The combined line is derived from the normalised values, not from the raw input.
    e.setzen(QStringLiteral("ed_firmennummer.Text"), Steuerzeile(d.land, stnr, uid));
    // Every header line prints; a shop without a telephone prints no empty line.
    for (const char* haken : {"cb_firma.Checked", "cb_strasse.Checked", "cb_ort.Checked", "cb_firmennummer.Checked"})
        e.setzen(QLatin1String(haken), true);
    e.setzen(QStringLiteral("cb_telefon.Checked"), !telefon.isEmpty());
    e.setzen(QStringLiteral("cb_land.ItemIndex"), int(d.land));
    // The administration PIN goes into ed_login.Text, and its check box is switched on with it.
    e.setzen(QStringLiteral("ed_login.Text"), d.pin);
    e.setzen(QStringLiteral("cb_verwaltungspin.Checked"), true);
    e.setzen(QStringLiteral("cb_drucker.Text"), d.drucker);

    QStringList hinweise;
    // The rates are considered only for a country with presets, and only when at least one of A to
    // D differs from them.
    if (const Saetze* s = landessaetze(d.land); s && !saetzeGleich(e, *s)) {
        const QString land = Laendernamen().value(int(d.land));
        // Old receipts print today's rates: they change only while the shop has sold nothing.
        if (!verkaeufeGespeichert(kasse.datenbank())) {
            // Written as the same texts the settings page fields hold, so saetzeGleich finds a
            // match on the next run.
            const char* schluessel[] = {"ed_mwst_a.Text", "ed_mwst_b.Text", "ed_mwst_c.Text", "ed_mwst_d.Text"};
            for (int i = 0; i < 4; ++i)
                e.setzen(QLatin1String(schluessel[i]), QLatin1String(s->werte[i]));
            hinweise << QStringLiteral("MwSt-Sätze A bis D für %1 eingetragen: %2.").arg(land, QLatin1String(s->text));
        } else {
            hinweise << QStringLiteral("Die MwSt-Sätze passen nicht zu %1 (%2). Es sind schon Verkäufe gespeichert: "
                                       "bitte unter Einstellungen „Einstellungen“ selbst prüfen.")
                            .arg(land, QLatin1String(s->text));
        }
    }
    // The fiscal switches are read from the settings after the writes and only produce notes; a
    // mode that is on for another country stays on.
    const bool rksv = e.an(QStringLiteral("sw_rksv2017.StateOn"));
    const bool tse = e.an(QStringLiteral("sw_kassensichv.StateOn"));
    if (d.land == Land::Deutschland && !tse)
        hinweise << QStringLiteral("Der deutsche Modus (TSE-KassenSichV) ist noch nicht eingeschaltet. Vor dem ersten "
                                   "Verkauf die TSE anschließen, dann in der Verwaltungsansicht unter Einstellungen "
                                   "„TSE-KassenSichV“ den Schalter einschalten und „TSE initialisieren“ drücken.");
    if (d.land == Land::Oesterreich && !rksv)
        hinweise << QStringLiteral("Der österreichische Modus (RKSV 2017) ist noch nicht eingeschaltet. Die "
                                   "Signaturkarte einrichten, dann in der Verwaltungsansicht unter Einstellungen „RKSV "
                                   "2017“ einschalten, die Kasse neu starten und mit „Nullbelege“ den Startbeleg "
                                   "erstellen.");
    if (rksv && d.land != Land::Oesterreich)
        hinweise << QStringLiteral("RKSV 2017 (Österreich) ist eingeschaltet und bleibt es; ausschalten nur unter "
                                   "Einstellungen „RKSV 2017“.");
    if (tse && d.land != Land::Deutschland)
        hinweise << QStringLiteral("Die TSE (Deutschland) ist eingeschaltet und bleibt es; ausschalten nur unter "
                                   "Einstellungen „TSE-KassenSichV“.");

    // Written at once: a power cut after the set-up must not bring the placeholders back.
    e.speichern();
    // The log entry follows the save.
    kasse.datenbank().protokoll(QStringLiteral("Einrichtung: Firmendaten, Verwaltungs-PIN und Bondrucker gespeichert"));
    // The notes come in this order: rates first, then a mode still missing for the chosen country,
    // then a mode of another country that is still on.
    return hinweise;
}

} // namespace shell::Einrichtung

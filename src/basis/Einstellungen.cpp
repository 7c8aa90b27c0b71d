/*
 * Holds the catalogue of every setting key with its design default and builds a live value store
 * from it. The constructor seeds all defaults, laden overwrites the stored keys from one INI
 * group, speichern writes them back, and setzen is the only path that changes a value: it converts
 * to the default's type and signals each real change. Reading goes through wert, which refuses
 * unknown keys. einlesen and ausschreiben convert values so that times, booleans and lists survive
 * the INI round trip as their default's type.
 */
#include "basis/Einstellungen.h"

#include "basis/Fehler.h"
#include "basis/Regional.h"

#include <QSettings>
#include <QTime>

namespace basis {

namespace {

using E = Einstellungen::Eintrag;

// g appends a stored entry, s is g for Latin-1 keys. The order here is the order speichern writes
// keys in, and each default's type fixes what setzen and einlesen convert to, so "1" stays text
// while 1 would be an int.
QList<E> aufbauen() {
    QList<E> l;
    auto g = [&l](const QString& k, const QVariant& v) { l << E{k, v, true}; };
    auto s = [&g](const char* k, const QVariant& v) { g(QString::fromLatin1(k), v); };
    const QString leer;

    s("ed_kassanummer.Text", "1");
    s("ed_firma.Text", "Company");
    s("ed_floskel1.Text", "Vielen Dank für Ihren Einkauf!");
    s("ed_floskel2.Text", "Auf Wiedersehen");
    s("ed_ort.Text", "Your ZIP/Village");
    s("ed_plz.Text", leer);
    s("ed_strasse.Text", "Your Streetname");
    s("ed_telefon.Text", "Tel.: Your number here");
    s("cb_drucker.Text", "Default");
    s("cb_berichtsdrucker.Text", leer); // the printer the closing reports were printed on last
    s("cb_firma.Checked", true);
    s("cb_floskel.Checked", true);
    s("cb_ort.Checked", true);
    s("cb_papier.Text", "Custom");
    s("cb_strasse.Checked", true);
    s("cb_telefon.Checked", true);
    s("cb_zufuhr.Text", "Default");
    s("ed_firmennummer.Text", leer);
    s("cb_firmennummer.Checked", true);
    // The two numbers on their own (the tax-audit export keeps them apart); the receipt prints ed_firmennummer.
    s("ed_steuernummer.Text", leer);
    s("ed_uidnummer.Text", leer);
    // The country whose rules the shop follows: 0 Deutschland, 1 Österreich, 2 keiner. It names the tax
    // fields; the fiscal devices are switched on their own pages.
    s("cb_land.ItemIndex", 0);
    s("cb_drucker_kd.Text", "Default");
    s("cb_papier_kd.Text", "Custom");
    s("cb_zufuhr_kd.Text", "Default");
    s("sw_display.StateOn", false);
    s("rg_banknoten.ItemIndex", 0);
    s("ed_anzahl_bons.Value", 1);
    s("ed_biszeit.Time", QTime(23, 59, 59));
    s("ed_vonzeit.Time", QTime(0, 0, 0));
    // Twenty keys, ed_e1.Value to ed_e10.Value and ed_ei1.Value to ed_ei10.Value; the double
    // default makes their stored values read back as doubles.
    for (int i = 1; i <= 10; ++i)
        g(QStringLiteral("ed_e%1.Value").arg(i), 0.0);
    for (int i = 1; i <= 10; ++i)
        g(QStringLiteral("ed_ei%1.Value").arg(i), 0.0);
    s("cb_glancetronkundendisplayverwenden.Checked", false);
    s("cb_glancetroncomport.ItemIndex", 0);
    s("cb_epsonanglancetron.Checked", false);
    s("ed_mwst_a.Text", "19");
    s("ed_mwst_b.Text", "7");
    // The rates stay text here; MwStSaetzeLesen parses them, so this one becomes 10.70 %.
    s("ed_mwst_c.Text", "10,7");
    s("ed_mwst_d.Text", "0");
    s("cb_bondrucktagesabrechnungen.Checked", true);
    s("sw_scanner.StateOn", false);
    const char* bz[] = {"1000", "100", "50", "20", "10", "5", "1", "0,5", "0,1"};
    for (int i = 1; i <= 9; ++i)
        g(QStringLiteral("bz_%1.Text").arg(i), QString::fromLatin1(bz[i - 1]));
    s("rg_sprache.ItemIndex", 0);
    s("ed_waehrung.Text", QStringLiteral("€"));
    s("ed_netzlaufwerkordner.Text", leer);
    s("ed_netzlaufwerkordner.Visible", false);
    s("lbl_netzlaufwerkordner.Visible", false);
    s("rg_bonformat.ItemIndex", 0);
    s("ed_baude.ItemIndex", 6); // 9600
    s("ed_stopbits.ItemIndex", 0);
    s("ed_databits.ItemIndex", 8);
    s("ed_parity.ItemIndex", 0);
    s("ed_flowcontrol.ItemIndex", 0);
    s("ed_display1.Text", "       Welcome      ");
    s("ed_display2.Text", leer);
    s("cb_displaywelcome.Checked", false);
    s("ed_display1.Visible", true);
    s("se_display.Value", 60);
    s("cb_f4.Checked", false);
    s("cb_unicode.Checked", false);
    s("cb_rtfbonerzeugen.Checked", false);
    s("cb_ticketdruck.Checked", false);
    const char* esc[] = {"112", "0", "55", "255"};
    for (int i = 1; i <= 4; ++i)
        g(QStringLiteral("ed_esc%1.Text").arg(i), QString::fromLatin1(esc[i - 1]));
    s("cb_kassaoeffnen_bankomat.Checked", false);
    s("cb_kassaoeffnen_bargeld.Checked", false);
    s("cb_kassaoeffnen_kreditkarte.Checked", false);
    s("cb_kassaoeffnen_speichern.Checked", false);
    s("sp_ZeitspanneZwischenZweiTasten.Value", 500);
    s("cb_nurgruppensummen.Checked", false);
    s("cb_nullpreise.Checked", false);
    s("rg_qrcodetext.ItemIndex", 0);
    s("ed_zertifikatseriennummer.Text", leer);
    s("ed_benutzerschluessel.Text", leer);
    s("ed_zda.Text", leer);
    s("ed_datenbanksichern.Text", leer);
    s("ed_zertifikatseriennummerhex.Text", leer);
    s("tb_qrcode.Position", 2);
    s("sw_kassenbuch.StateOn", true);
    s("sw_kassenbuch.Enabled", false);
    // Plain words for the cashier; the exports map them to the business cases they stand for.
    s("me_vorgangeinlagen.Lines", QStringList{"Anfangsbestand", "Privateinlage", "Einzahlung", "Differenz Soll/Ist",
                                              "Trinkgeld Arbeitgeber", "Trinkgeld Arbeitnehmer"});
    s("me_vorgangentnahmen.Lines",
      QStringList{"Privatentnahme", "Geldtransit", "Lohnzahlung", "Auszahlung", "Differenz Soll/Ist"});
    s("cb_barverkaeufe.Checked", true);
    s("ed_kassenID.Enabled", true);
    s("sw_rksv2017.StateOn", false);
    s("ed_kassenID.Text", "KASSE1");
    s("sw_kassensichv.StateOn", false);
    s("ed_zeitaktualisieren.Value", 30);
    s("cb_zeitaktualisieren.Checked", true);
    s("cb_fehlfunktionaufrechnung.Checked", false);
    s("ed_laufwerk.Text", "E");
    s("ed_kassenID2.Text", "KASSE1");
    s("ed_pin.Text", "61738");
    s("ed_puk.Text", leer);
    s("ed_zeitpin.Text", leer);
    s("ed_passwort.Text", leer);
    s("pnl_tseeinstellungen.Enabled", true);
    s("tb_qrcode2.Position", 2);
    s("cb_errorlevel.ItemIndex", 1);
    s("ed_tar.Text", leer);
    s("ed_dsfinv.Text", leer);
    s("ed_dsfinv_bis.Text", leer);
    s("ed_dsfinv_von.Text", leer);
    s("ed_algorithmus.Text", "ecdsa-plain-SHA384");
    // What the device reported at its last start: the export without a device writes them.
    s("me_publickey.Text", leer);
    s("me_zertifikat.Text", leer);
    s("cb_intransaktion.Checked", false);
    s("cb_btn_bankomat.Checked", true);
    s("cb_btn_bargeld.Checked", true);
    s("cb_btn_kreditkarte.Checked", true);
    s("cb_btn_speichern.Checked", true);
    s("ed_artikeldatei.Text", leer);
    s("ed_datensatzab.Value", 1);
    s("ed_trennzeichen.Text", ";");
    s("ed_tausender.Text", ".");
    s("cb_artikelnummer.ItemIndex", 0);
    s("cb_barcode.ItemIndex", 0);
    s("cb_artikelname1.ItemIndex", 0);
    s("cb_preis1.ItemIndex", 0);
    s("cb_mwst.ItemIndex", 0);
    s("sw_terminal_zvt.StateOn", false);
    s("rg_zahlterminalsetting.ItemIndex", 0);
    s("ed_IPTerminal.Text", "192.168.1.100");
    s("ed_PortTerminal.Text", "22000");
    s("cb_zahlterminalcom.ItemIndex", 0);
    s("cb_kassenschnitt.Checked", false);
    s("cb_login.Checked", false);
    s("ed_login.Text", "9481");
    // The administration view asks for the PIN even when the start does not.
    s("cb_verwaltungspin.Checked", true);
    s("ed_prefixbarcode1.Text", leer);
    s("ed_prefixbarcode2.Text", leer);
    s("ed_prefixbarcode3.Text", leer);
    // With an empty list as default, an invalid INI value also reads back as an empty list.
    s("me_zusatztext.Lines", QStringList{});
    s("cb_zusaetzlicherTerminaldruck.Checked", false);
    s("cb_dialogklein.Checked", true);
    s("ed_prefixbarcode1preis.Text", leer);
    s("ed_prefixbarcode2preis.Text", leer);
    s("ed_prefixbarcode3preis.Text", leer);

    // Hidden switches that only their design value sets.
    auto u = [&l](const char* k, const QVariant& v) { l << E{QString::fromLatin1(k), v, false}; };
    // Entries from here on carry gespeichert false: laden and speichern skip them, so only setzen
    // changes them while the program runs.
    u("cb_argr_scrollbegraenzer.Checked", true);
    u("cb_artikelbilder.Checked", true);
    u("cb_rabattpositionen.Checked", true);
    u("cb_glancetroncursor.Checked", false);
    u("cb_login.Visible", true);
    u("cb_tse_leeren.Checked", false);
    u("cb_zeichensatz.ItemIndex", 0); // code of the article file: automatic, UTF-8, Windows-1252
    // Read from the TSE at every start; the receipt prints it.
    u("ed_seriennummer.Text", leer);
    return l;
}

// Reads an INI value back into the default's type; anything unreadable keeps the default.
QVariant einlesen(const QVariant& gelesen, const QVariant& standard) {
    // The default's type decides how the text is parsed; values written by ausschreiben are
    // strings or lists.
    switch (standard.typeId()) {
    case QMetaType::Bool: {
        // Accepts "true"/"false" and "1"/"0" in any case; anything else, "yes" for instance, keeps
        // the default.
        const QString t = gelesen.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
        if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
        return standard;
    }
    case QMetaType::Int: {
        bool ok = false;
        // Surrounding blanks are allowed: " 12 " reads as 12, while "12a" keeps the default.
        const int v = gelesen.toString().trimmed().toInt(&ok);
        return ok ? QVariant(v) : standard;
    }
    case QMetaType::Double: {
        bool ok = false;
        const double v = gelesen.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(v) : standard;
    }
    case QMetaType::QTime: {
        // Must match the format ausschreiben writes; "23:59" without seconds is invalid and keeps
        // the default.
        const QTime t = QTime::fromString(gelesen.toString().trimmed(), QStringLiteral("HH:mm:ss"));
        return t.isValid() ? QVariant(t) : standard;
    }
    case QMetaType::QStringList:
        // An invalid value gives an empty list rather than the default; any non-list value is kept
        // as a one-line list.
        if (!gelesen.isValid()) return QStringList{};
        if (gelesen.typeId() == QMetaType::QStringList) return gelesen;
        return QStringList{gelesen.toString()};
    default:
        // Text defaults take the value as a string, an empty one included.
        return gelesen.toString();
    }
}

QVariant ausschreiben(const QVariant& wert) {
    // Times go out as HH:mm:ss so einlesen reads them back, lists stay lists, and everything else,
    // bools and numbers included, is written as text.
    if (wert.typeId() == QMetaType::QTime) return wert.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (wert.typeId() == QMetaType::QStringList) return wert;
    return wert.toString();
}

// Every stored key lives under this one INI group.
const QString kGruppe = QStringLiteral("Tfrm_barverkauf");

} // namespace

Prozent TMwStSaetze::satz(int kategorie) const {
    switch (kategorie) {
    case 1:
        return A;
    case 2:
        return B;
    case 3:
        return C;
    case 4:
        return D;
    default:
        return {};
    }
}

const QList<Einstellungen::Eintrag>& Einstellungen::eintraege() {
    // Built on the first call and kept for the program's lifetime; C++ makes this first
    // initialisation thread-safe, and every later call returns the same list.
    static const QList<Eintrag> liste = aufbauen();
    return liste;
}

Einstellungen::Einstellungen(const QString& iniDatei, QObject* parent) : QObject(parent), m_datei(iniDatei) {
    // Seeds every key, unstored ones included, so kennt and wert know all of them and setzen has a
    // typed value to convert against.
    for (const Eintrag& e : eintraege())
        m_werte.insert(e.schluessel, e.standard);
}

void Einstellungen::laden() {
    QSettings ini(m_datei, QSettings::IniFormat);
    ini.beginGroup(kGruppe);
    for (const Eintrag& e : eintraege()) {
        if (!e.gespeichert) continue;
        // A missing key resets the value to its default rather than keeping what was set before,
        // so a second laden undoes unsaved changes; going through setzen emits geaendert for each
        // value that differs. Unstored entries are left as they are.
        const QVariant v = ini.contains(e.schluessel) ? einlesen(ini.value(e.schluessel), e.standard) : e.standard;
        setzen(e.schluessel, v);
    }
    // Printer choices never stay empty.
    const std::pair<const char*, const char*> drucker[] = {
        {"cb_drucker.Text", "Default"},    {"cb_papier.Text", "Custom"},    {"cb_zufuhr.Text", "Default"},
        {"cb_drucker_kd.Text", "Default"}, {"cb_papier_kd.Text", "Custom"}, {"cb_zufuhr_kd.Text", "Default"}};
    // Runs after the load so that a key stored as an empty string is replaced; the fallbacks equal
    // the defaults from aufbauen.
    for (const auto& [k, v] : drucker)
        if (text(QLatin1String(k)).isEmpty()) setzen(QLatin1String(k), QLatin1String(v));
}

void Einstellungen::speichern() const {
    QSettings ini(m_datei, QSettings::IniFormat);
    ini.beginGroup(kGruppe);
    // Unstored entries never reach the file.
    for (const Eintrag& e : eintraege())
        if (e.gespeichert) ini.setValue(e.schluessel, ausschreiben(m_werte.value(e.schluessel)));
    ini.endGroup();
    ini.sync();
    // sync forces the write now, so status reports a failed write here and the error can name the
    // INI file.
    if (ini.status() != QSettings::NoError)
        throw Fehler(QStringLiteral("Einstellungen konnten nicht gespeichert werden: ") + m_datei);
}

QVariant Einstellungen::wert(const QString& schluessel) const {
    // Unknown keys throw instead of giving an empty QVariant, so a misspelt key shows up at its
    // first use.
    auto it = m_werte.constFind(schluessel);
    if (it == m_werte.constEnd()) throw Fehler(QStringLiteral("Unbekannte Einstellung: ") + schluessel);
    return *it;
}

QVariant Einstellungen::standard(const QString& schluessel) const {
    // Searches the catalogue, not m_werte, so it returns the design default even after setzen or
    // laden changed the value.
    for (const Eintrag& e : eintraege())
        if (e.schluessel == schluessel) return e.standard;
    throw Fehler(QStringLiteral("Unbekannte Einstellung: ") + schluessel);
}

void Einstellungen::setzen(const QString& schluessel, const QVariant& neu) {
    auto it = m_werte.find(schluessel);
    if (it == m_werte.end()) throw Fehler(QStringLiteral("Unbekannte Einstellung: ") + schluessel);
    QVariant v = neu;
    // neu is converted to the type the key already holds, so the text "3" for ed_anzahl_bons.Value
    // becomes the int 3; if conversion fails the call returns without change or signal.
    if (v.typeId() != it->typeId() && !v.convert(it->metaType())) return;
    // An unchanged value emits nothing, so geaendert reports only real changes.
    if (*it == v) return;
    *it = v;
    emit geaendert(schluessel, v);
}

double ZahlAusText(const QString& text) {
    bool ok = false;
    // Uses the register's locale, unlike einlesen: with a decimal comma "10,7" gives 10.7;
    // surrounding blanks are ignored.
    const double v = Regional::locale().toDouble(text.trimmed(), &ok);
    if (!ok) throw Fehler(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return v;
}

TMwStSaetze Einstellungen::MwStSaetzeLesen() const {
    auto lesen = [this](const char* k) {
        // A blank field keeps the default-constructed Prozent; anything else goes through
        // Prozent::ausEingabe, so "10,7" becomes 10.70 % and "10,755" fails on its third decimal.
        const QString t = text(QLatin1String(k)).trimmed();
        Prozent p;
        if (!t.isEmpty() && !Prozent::ausEingabe(t, p))
            throw Fehler(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(t));
        return p;
    };
    TMwStSaetze m;
    m.A = lesen("ed_mwst_a.Text");
    m.B = lesen("ed_mwst_b.Text");
    m.C = lesen("ed_mwst_c.Text");
    m.D = lesen("ed_mwst_d.Text");
    // geladen lets callers tell rates read here from a default TMwStSaetze.
    m.geladen = true;
    return m;
}

} // namespace basis

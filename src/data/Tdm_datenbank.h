#pragma once
#include "data/Verbindung.h"

#include <QDateTime>
#include <QString>
#include <array>

namespace data {

// One article of the master table, as the register reads it.
struct TArtikelDaten {
    bool gefunden = false;
    QString Artikel, Name_AR, Name_AR_e, Name_AR_f, Name_AR_s, Name_AR_n, Einheit;
    int Artikelgruppe = -1;
    bool Rabattfaehig = false;
    QString ErloesKontoInland = QStringLiteral("0"), ErloesKontoAusland = QStringLiteral("0"),
            ErloesKontoEU = QStringLiteral("0");
    int MWST = -1;
    double Einkaufspreis = 0, Lieferant1Einkaufspreis = 0, Lieferant2Einkaufspreis = 0;
    int Lieferant1 = -17, Lieferant2 = -17;
    QString FremdartikelnummerLieferant1, FremdartikelnummerLieferant2;
    double Lagerbestand = 0;
    int ID_GS = -1;
    std::array<double, 30> Lager{};
    int IstKuechenArtikel = 0, IstSchankArtikel = 0;
    bool Lagerfuehrung = false;
    std::array<double, 6> Preis{};
    std::array<double, 3> Betrag_Verminderung{}, Menge_Verminderung{};
    bool NichtSteuerpflichtig = false, HatSeriennummern = false;
    int PLU = 0;
    bool PreisAenderbar = true;
    int AnzahlTickets = 0;
    double UmrechnungAEHinWEH = 1.0;
};

// The single row of the settings table.
struct TEinstellungen {
    bool gefunden = false;
    int ArtikelPreisart = -1;
    QString WebShopServerName, WebShopDatenbankname, WebShopBenutzer, WebShopPasswort;
    bool ServerFuerMobileKasseAktiv = false;
    QString KassenID;
    int RKSV = 0;
};

// Both database connections and the queries every part of the register shares.
// The main database holds everything that lasts; the local one only the sale being entered.
class Tdm_datenbank {
public:
    explicit Tdm_datenbank(const QString& name = QStringLiteral("Datenbank_Verbindung"));
    ~Tdm_datenbank();
    Tdm_datenbank(const Tdm_datenbank&) = delete;
    Tdm_datenbank& operator=(const Tdm_datenbank&) = delete;

    // Opens the main database: a SQLite file (created with the full schema when
    // missing) or a "postgresql://" address. Throws DatenbankFehler.
    void HauptdatenbankOeffnen(const QString& dateiOderAdresse);
    void LokaleDatenbankOeffnen(const QString& datei);
    void Trennen() noexcept;
    bool hauptOffen() const { return m_haupt.offen(); }
    bool lokalOffen() const { return m_lokal.offen(); }

    Verbindung& haupt() { return m_haupt; }
    Verbindung& lokal() { return m_lokal; }
    const SqlDialect& dialekt() const { return m_haupt.dialekt(); }
    // A write transaction is open on the main database: the register is busy.
    bool beschaeftigt() const { return m_haupt.transaktionsTiefe() > 0; }

    int NaechsteBarverkaufNr();
    int NeueBarverkaufspositionID();
    int NeueArtikelpositionID();
    int NeueKassenbuchID(int firma);

    TArtikelDaten ArtikelDatenLesen(const QString& artikel);
    QString ArtikelVonBarcode(const QString& barcode); // "-17" when unknown

    TEinstellungen EinstellungenLesen();
    // Rows of the company table (the Austrian mode allows exactly one).
    int FirmenAnzahl();
    void KassenIDSpeichern(const QString& kassenId);
    void RKSVSpeichern(bool an);

    // Appends one audit row, the text cut to 150 characters; never raises.
    void ProtokollEintragen(const QString& benutzer, const QString& text, const QDateTime& zeit) noexcept;
    // The same with the register's (empty) user and the current time.
    void protokoll(const QString& text) noexcept;
    // Deletes audit rows older than ten years before the given day.
    void ProtokollBereinigen(const QDate& heute);

    QStringList SchemaAktualisieren();
    QStringList SchemaErweitern();

private:
    int maxPlusEins(Verbindung& v, const QString& sql, const QVariantList& werte = {});

    Verbindung m_haupt, m_lokal;
};

} // namespace data

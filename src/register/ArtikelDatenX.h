/*
 * Holds the article data that each article button carries, so a press adds the article without
 * another lookup. Q_GADGET and the property list let the members be read by name through Qt's
 * meta-object system without making the struct a QObject, so it still copies like a plain value.
 * Q_DECLARE_METATYPE lets it sit in a QVariant; the register page stores it that way in each
 * article button's "Artikeldaten" property.
 */
#pragma once
#include <QMetaType>
#include <QString>

namespace kasse {

// The article data each article button carries, so pressing it needs no lookup.
struct TArtikelDatenX {
    // Q_GADGET gives a static meta-object only: there are no signals, slots or parent, and copies
    // stay cheap value copies.
    Q_GADGET
    Q_PROPERTY(QString Artikel MEMBER Artikel)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Einheit MEMBER Einheit)
    Q_PROPERTY(int Gruppe MEMBER Gruppe)
    Q_PROPERTY(bool RabattFaehig MEMBER RabattFaehig)
    Q_PROPERTY(int MWSTSatz MEMBER MWSTSatz)
    Q_PROPERTY(int ID_GS MEMBER ID_GS)
    Q_PROPERTY(int IstKuechenArtikel MEMBER IstKuechenArtikel)
    Q_PROPERTY(int IstSchankArtikel MEMBER IstSchankArtikel)
    Q_PROPERTY(int IstGebaeckArtikel MEMBER IstGebaeckArtikel)
    Q_PROPERTY(bool Lagerfuehrung MEMBER Lagerfuehrung)
    Q_PROPERTY(double Artikelpreis_1 MEMBER Artikelpreis_1)
    Q_PROPERTY(double Artikelpreis_2 MEMBER Artikelpreis_2)
    Q_PROPERTY(double Artikelpreis_3 MEMBER Artikelpreis_3)
    Q_PROPERTY(double Artikelpreis_4 MEMBER Artikelpreis_4)
    Q_PROPERTY(double Artikelpreis_5 MEMBER Artikelpreis_5)
    Q_PROPERTY(double Artikelpreis_6 MEMBER Artikelpreis_6)
    Q_PROPERTY(double Einkaufspreis MEMBER Einkaufspreis)
    Q_PROPERTY(double Mengenrabatt_1 MEMBER Mengenrabatt_1)
    Q_PROPERTY(double Mengenrabatt_2 MEMBER Mengenrabatt_2)
    Q_PROPERTY(double Mengenrabatt_3 MEMBER Mengenrabatt_3)
    Q_PROPERTY(double Menge_Verminderung_1 MEMBER Menge_Verminderung_1)
    Q_PROPERTY(double Menge_Verminderung_2 MEMBER Menge_Verminderung_2)
    Q_PROPERTY(double Menge_Verminderung_3 MEMBER Menge_Verminderung_3)
    Q_PROPERTY(bool HatSeriennummern MEMBER HatSeriennummern)
    Q_PROPERTY(int AnzahlTickets MEMBER AnzahlTickets)
    Q_PROPERTY(QString Pfandartikel MEMBER Pfandartikel)
    Q_PROPERTY(int PLU MEMBER PLU)
    Q_PROPERTY(int MinutenFuerPreis MEMBER MinutenFuerPreis)
public:
    // Each Q_PROPERTY above names one of these members through MEMBER, so a property added there
    // needs a member of the same name and type here.
    QString Artikel, Name, Einheit;
    int Gruppe = 0;
    bool RabattFaehig = false;
    int MWSTSatz = 0, ID_GS = 0, IstKuechenArtikel = 0, IstSchankArtikel = 0, IstGebaeckArtikel = 0;
    bool Lagerfuehrung = false;
    // Six article prices plus the purchase price, all plain doubles with a default of 0.
    double Artikelpreis_1 = 0, Artikelpreis_2 = 0, Artikelpreis_3 = 0, Artikelpreis_4 = 0, Artikelpreis_5 = 0,
           Artikelpreis_6 = 0, Einkaufspreis = 0;
    double Mengenrabatt_1 = 0, Mengenrabatt_2 = 0, Mengenrabatt_3 = 0;
    double Menge_Verminderung_1 = 0, Menge_Verminderung_2 = 0, Menge_Verminderung_3 = 0;
    bool HatSeriennummern = false;
    int AnzahlTickets = 0;
    QString Pfandartikel;
    int PLU = 0, MinutenFuerPreis = 0;
};
} // namespace kasse

// Needed for QVariant::fromValue and qvariant_cast with this struct; it must stay outside the
// namespace, with the type named in full.
Q_DECLARE_METATYPE(kasse::TArtikelDatenX)

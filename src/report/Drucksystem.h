#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace report {

struct Seiten;

// Where a job will go, resolved before printing starts: the register prints
// inside a database transaction and must not look for printers there.
struct Route {
    QString angefragt;   // the printer name asked for
    QString drucker;     // the printer the job goes to ("PDF" for the built-in one)
    bool ersatz = false; // the asked printer was not found: the job goes to "PDF" instead
    QString grund;       // why, in words, when ersatz is set
    bool pdf() const;
};

struct Druckauftrag {
    QString drucker; // printer name; "Default" (or empty) is the default printer
    QString papier;  // paper name; "Custom" (or empty): the layout's own page size
    QString zufuhr;  // paper source; "Default" (or empty): the printer's choice
    int kopien = 1;
    QString dokumentname; // job title; empty: the layout's document name
};

struct Druckergebnis {
    Route route;
    QString datei; // the file written by the built-in printer, else empty
};

// Printers of the register. Failures of a job raise basis::DruckFehler.
class Drucksystem {
public:
    static inline const QString kPdf = QStringLiteral("PDF");
    static inline const QString kStandard = QStringLiteral("Default");

    virtual ~Drucksystem() = default;
    virtual QStringList druckerListe() const = 0; // "PDF" first
    virtual QStringList papiere(const QString& drucker) const = 0;
    virtual QStringList zufuehrungen(const QString& drucker) const = 0;
    virtual QString standarddrucker() const = 0;
    // Cheap enough to call before a transaction; the only place that looks printers up.
    virtual Route route(const QString& drucker) const = 0;

    // Prints along a route resolved earlier: no printer discovery happens here.
    virtual Druckergebnis drucken(const Seiten& seiten, const Druckauftrag& auftrag, const Route& route) = 0;
    virtual Druckergebnis rohDrucken(const QByteArray& daten, const Route& route, const QString& titel) = 0;

    Druckergebnis drucken(const Seiten& seiten, const Druckauftrag& auftrag) {
        return drucken(seiten, auftrag, route(auftrag.drucker));
    }
    Druckergebnis rohDrucken(const QByteArray& daten, const QString& drucker, const QString& titel) {
        return rohDrucken(daten, route(drucker), titel);
    }
};

// The built-in printer "PDF": each job becomes a file under
// "<data folder>/Sicherungen/Druck/" (PDF for pages, ".bin" for raw bytes),
// named by time stamp and title, never overwriting an earlier job. Every other
// printer name is routed here with ersatz set.
class PdfDrucksystem : public Drucksystem {
public:
    explicit PdfDrucksystem(const QString& datenordner);
    QString ordner() const;

    QStringList druckerListe() const override;
    QStringList papiere(const QString& drucker) const override;
    QStringList zufuehrungen(const QString& drucker) const override;
    QString standarddrucker() const override;
    Route route(const QString& drucker) const override;
    using Drucksystem::drucken;
    using Drucksystem::rohDrucken;
    Druckergebnis drucken(const Seiten& seiten, const Druckauftrag& auftrag, const Route& route) override;
    Druckergebnis rohDrucken(const QByteArray& daten, const Route& route, const QString& titel) override;

    // A route to "PDF" in place of the named printer, with the reason.
    static Route ersatzRoute(const QString& angefragt, const QString& grund);

private:
    QString neueDatei(const QString& titel, const QString& endung) const;
    QString m_datenordner;
};

} // namespace report

#pragma once
#include "report/Layout.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace data {
class Tdm_datenbank;
}

namespace closing {

// The layouts of receipts, tickets, article labels, closing reports and the article journal.
enum class Vorlage { Bon80, Bon58, Ticket, Etiketten, Tagesabrechnung, TagesabrechnungW, Artikeljournal };

// Where the receipt layouts come from. The register keeps them as files in
// "<data folder>/Reports/"; a file missing there is first copied from the
// layouts delivered beside the program. When neither exists or the file is
// broken, the copy built into the program is used and the audit log says why
// (once per reason). Receipt layouts are read once per run; the ticket layout
// is read again before each use. A layout saved in the designer replaces the
// one in use for the rest of the run.
class Belegvorlagen {
public:
    Belegvorlagen(data::Tdm_datenbank& dm, const QString& reportordner, const QString& lieferordner);

    static QString dateiname(Vorlage v); // "EpsonBon80.json", ..., "ArtikelEtiketten.json"
    // The layout of a file name in the report folder, if it is one of ours.
    static std::optional<Vorlage> vorlageVon(const QString& dateiname);
    static QByteArray eingebaut(Vorlage v);
    QString datei(Vorlage v) const;
    const QString& reportordner() const { return m_ordner; }

    // The layout to print with; neuLesen reads the file again when it changed on disk.
    const report::Layout& layout(Vorlage v, bool neuLesen = false);
    // The built-in layout replaces the one in use (it could not be filled); the reason goes to the audit log.
    const report::Layout& eingebautNehmen(Vorlage v, const QString& grund);
    bool eingebautInGebrauch(Vorlage v) const;
    // A layout saved in the designer: used from now on when it is one of ours.
    bool ersetzen(const QString& datei, const report::Layout& layout);
    // The file is copied from the delivered layouts when it is missing.
    void installieren(Vorlage v);
    // The delivered original the file is restored from.
    QString originaldatei(Vorlage v) const;
    // Deletes the file and copies the original in its place; false when either
    // step fails (a missing file counts as failure). The next use reads it.
    bool originalWiederherstellen(Vorlage v);
    // The file to edit in the designer: installed, or written from the built-in copy.
    QString bearbeitbareDatei(Vorlage v);

private:
    struct Stand {
        std::optional<report::Layout> layout;
        bool eingebaut = false;
        QString letzterGrund;
        // The file as it was when read (inode, size, change time in ns).
        std::array<qint64, 4> dateistand{};
    };
    void protokollieren(Vorlage v, Stand& s, const QString& grund);
    static std::array<qint64, 4> dateistand(const QString& datei);

    data::Tdm_datenbank& m_dm;
    QString m_ordner, m_lieferordner;
    QHash<int, Stand> m_stand;
};

} // namespace closing

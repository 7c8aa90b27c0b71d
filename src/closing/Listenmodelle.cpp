/*
 * Table models for the closing tab's receipt lists, its closings list and the article journal.
 * Each model keeps its rows in a list that setzen replaces whole inside a model reset, so attached
 * views reread everything. All three are flat tables, with no children under a valid parent. data
 * answers DisplayRole with formatted text and kExportRolle with raw values (date-times, cents,
 * doubles) for the exporter. Numeric columns are right-aligned. Journalmodell never shows its rows
 * in stored order: each access goes through the index list m_reihenfolge built by its
 * Journalsortierung, which is rebuilt on every new journal and every accepted title click.
 */
#include "closing/Listenmodelle.h"

#include "basis/Tfrm_strings.h"
#include "closing/Export.h"
#include "report/Format.h"

#include <QColor>

using namespace basis;

namespace closing {

namespace {

// Timestamps are shown with seconds, day first, in the same form in every list here.
QString zeit(const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

// Wrapped in a QVariant for TextAlignmentRole; vertical centring keeps right-aligned numbers level
// with the left-aligned text cells.
QVariant rechtsbuendig() { return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)); }

// Quantities go through their double value into report::formatieren, with one pattern for positive
// and negative amounts.
QString menge(Menge m) { return report::formatieren(m.alsDouble(), QStringLiteral(",0.###;-,0.###")); }

} // namespace

// The prefix is kept as Latin-1 text because headerData turns it back into Latin-1 bytes for the
// catalogue lookup.
Bonlistenmodell::Bonlistenmodell(const char* titel, QObject* eltern)
    : QAbstractTableModel(eltern), m_titel(QLatin1String(titel)) {}

// A reset rather than row inserts: the whole list changes, so views drop their selection and ask
// rowCount again.
void Bonlistenmodell::setzen(QList<Bonzeile> zeilen) {
    beginResetModel();
    m_zeilen = std::move(zeilen);
    endResetModel();
}

// A valid parent means a child level, which this flat table does not have, so it gets 0 rows and
// columns.
int Bonlistenmodell::rowCount(const QModelIndex& e) const { return e.isValid() ? 0 : int(m_zeilen.size()); }
int Bonlistenmodell::columnCount(const QModelIndex& e) const { return e.isValid() ? 0 : 4; }

QVariant Bonlistenmodell::data(const QModelIndex& i, int rolle) const {
    // Rejects an index whose row lies beyond the current list, such as one left over from before a
    // reset.
    if (!i.isValid() || i.row() >= m_zeilen.size()) return {};
    const Bonzeile& b = m_zeilen.at(i.row());
    // Columns 1 and 3 differ by role: the display gets text, while the export gets the raw
    // QDateTime and the amount in cents from report::cent.
    switch (rolle) {
    case Qt::DisplayRole:
        switch (i.column()) {
        case 0: return b.Barverkauf_nr;
        case 1: return zeit(b.Erfassung);
        case 2: return ArtZahlung(b.Zahlungsart);
        case 3: return b.BarBetragGesamt.text();
        }
        break;
    case kExportRolle:
        switch (i.column()) {
        case 0: return b.Barverkauf_nr;
        case 1: return b.Erfassung;
        case 2: return ArtZahlung(b.Zahlungsart);
        case 3: return report::cent(b.BarBetragGesamt.wert());
        }
        break;
    case Qt::TextAlignmentRole:
        if (i.column() == 0 || i.column() == 3) return rechtsbuendig();
        break;
    case Qt::BackgroundRole:
        // A net-billed customer's receipt gets a yellow background. Black text is set with it, so
        // the row stays readable whatever the palette's text colour is.
        if (b.KundeBruttoNetto == 1) return QColor(Qt::yellow);
        break;
    case Qt::ForegroundRole:
        if (b.KundeBruttoNetto == 1) return QColor(Qt::black);
        break;
    }
    return {};
}

QVariant Bonlistenmodell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    if (richtung != Qt::Horizontal || rolle != Qt::DisplayRole) return QAbstractTableModel::headerData(abschnitt, richtung, rolle);
    // A title is the prefix plus a suffix, e.g. "gr_tagesbons" + "_betrag" looks up
    // "gr_tagesbons_betrag" in the catalogue.
    static const char* const endungen[] = {"_bonnummer", "_erfassung", "_zahlungsart", "_betrag"};
    // Only the four columns 0 to 3 have titles.
    if (abschnitt < 0 || abschnitt > 3) return {};
    return Tfrm_strings::text((m_titel + QLatin1String(endungen[abschnitt])).toLatin1().constData());
}

void Abrechnungslistenmodell::setzen(QList<Abrechnungskopf> zeilen) {
    beginResetModel();
    m_zeilen = std::move(zeilen);
    endResetModel();
}

int Abrechnungslistenmodell::rowCount(const QModelIndex& e) const { return e.isValid() ? 0 : int(m_zeilen.size()); }
int Abrechnungslistenmodell::columnCount(const QModelIndex& e) const { return e.isValid() ? 0 : 3; }

QVariant Abrechnungslistenmodell::data(const QModelIndex& i, int rolle) const {
    if (!i.isValid() || i.row() >= m_zeilen.size()) return {};
    const Abrechnungskopf& k = m_zeilen.at(i.row());
    // Both roles share columns 0 and 1. Only the closing time in column 2 is raw for export and
    // text for display.
    if (rolle == Qt::DisplayRole || rolle == kExportRolle) {
        switch (i.column()) {
        case 0: return k.Kassa;
        case 1: return k.TagesabrechnungNummer;
        case 2: return rolle == kExportRolle ? QVariant(k.Tagesabrechnung) : QVariant(zeit(k.Tagesabrechnung));
        }
    }
    // Only the numeric columns Kasse and Nr are right-aligned.
    if (rolle == Qt::TextAlignmentRole && i.column() < 2) return rechtsbuendig();
    return {};
}

QVariant Abrechnungslistenmodell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    if (richtung != Qt::Horizontal || rolle != Qt::DisplayRole) return QAbstractTableModel::headerData(abschnitt, richtung, rolle);
    static const char* const ids[] = {"gr_tagesabrechnungen_kasse", "gr_tagesabrechnungen_nummer",
                                      "gr_tagesabrechnungen_tagesabrechnung"};
    return abschnitt >= 0 && abschnitt < 3 ? Tfrm_strings::text(ids[abschnitt]) : QVariant();
}

// The new journal is ordered by the current sorting, so reloading keeps the order the user chose.
void Journalmodell::setzen(Journal journal) {
    beginResetModel();
    m_journal = std::move(journal);
    m_reihenfolge = m_sortierung.reihenfolge(m_journal.zeilen);
    endResetModel();
}

// Returns false, without a reset, for a column out of range or one that Journalsortierung::klicken
// does not accept. Otherwise the order is rebuilt and views reload.
bool Journalmodell::titelKlicken(int spalte) {
    if (spalte < 0 || spalte >= kJournalspalten) return false;
    if (!m_sortierung.klicken(Journalspalte(spalte))) return false;
    beginResetModel();
    m_reihenfolge = m_sortierung.reihenfolge(m_journal.zeilen);
    endResetModel();
    return true;
}

// Rows are counted from the order list, because that list is what zeile() and data() index.
int Journalmodell::rowCount(const QModelIndex& e) const { return e.isValid() ? 0 : int(m_reihenfolge.size()); }
int Journalmodell::columnCount(const QModelIndex& e) const { return e.isValid() ? 0 : kJournalspalten; }

QVariant Journalmodell::data(const QModelIndex& i, int rolle) const {
    if (!i.isValid() || i.row() >= m_reihenfolge.size()) return {};
    // zeile() maps the displayed position to the stored journal row through m_reihenfolge.
    const Journalzeile& z = zeile(i.row());
    // A column with no matching enumerator falls through both checks and returns an empty
    // QVariant.
    const auto s = Journalspalte(i.column());
    if (rolle == Qt::DisplayRole || rolle == kExportRolle) {
        const bool roh = rolle == kExportRolle;
        switch (s) {
        case Journalspalte::Aussteller: return z.Name_AG;
        case Journalspalte::Erfassung: return roh ? QVariant(z.Erfassung) : QVariant(zeit(z.Erfassung));
        case Journalspalte::Artikel: return z.Artikel;
        case Journalspalte::Bezeichnung: return z.Name_AR;
        case Journalspalte::Info: return z.Zusatztext1;
        // For export, quantity and tax rate are doubles and the amount is cents, so exported
        // values can be calculated with. The screen gets text.
        case Journalspalte::Menge: return roh ? QVariant(z.Menge.alsDouble()) : QVariant(menge(z.Menge));
        case Journalspalte::Betrag: return roh ? report::cent(z.Betrag.wert()) : QVariant(z.Betrag.text());
        case Journalspalte::MwSt: return roh ? QVariant(z.MwStProzent.alsDouble()) : QVariant(z.MwStProzent.text());
        case Journalspalte::Nr: return z.Barverkauf_nr;
        }
    }
    if (rolle == Qt::TextAlignmentRole && (s == Journalspalte::Menge || s == Journalspalte::Betrag ||
                                           s == Journalspalte::MwSt || s == Journalspalte::Nr))
        return rechtsbuendig();
    return {};
}

QVariant Journalmodell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    if (richtung != Qt::Horizontal || rolle != Qt::DisplayRole) return QAbstractTableModel::headerData(abschnitt, richtung, rolle);
    // Aussteller, Info and Nr. have fixed titles. The other columns take theirs from the
    // catalogue.
    switch (Journalspalte(abschnitt)) {
    case Journalspalte::Aussteller: return QStringLiteral("Aussteller");
    case Journalspalte::Erfassung: return Tfrm_strings::text("gr_journal_erfassung");
    case Journalspalte::Artikel: return Tfrm_strings::text("gr_journal_artikel");
    case Journalspalte::Bezeichnung: return Tfrm_strings::text("gr_journal_bezeichnung");
    case Journalspalte::Info: return QStringLiteral("Info");
    case Journalspalte::Menge: return Tfrm_strings::text("gr_journal_menge");
    case Journalspalte::Betrag: return Tfrm_strings::text("gr_journal_betrag");
    case Journalspalte::MwSt: return Tfrm_strings::text("gr_journal_mwst");
    case Journalspalte::Nr: return QStringLiteral("Nr.");
    }
    return {};
}

} // namespace closing

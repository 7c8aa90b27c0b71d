/*
 * Finds, installs and caches the layout for each kind of receipt and report. A layout file lives
 * in the report folder, and installieren copies it there from the delivered folder when it is
 * missing. Article labels are the exception: they come from a Reports_Original folder beside the
 * report folder, which is filled from the delivery or the built-in resource. layout parses a file
 * into a per-kind Stand and reuses it. It reads again only on request, and then only when the
 * inode, size or modification time differ. A file that cannot be used falls back to the built-in
 * copy, with the reason logged once. ersetzen and originalWiederherstellen keep that cache in step
 * with files changed elsewhere.
 */
#include "closing/Belegvorlagen.h"

#include "data/Tdm_datenbank.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

// The built-in layouts live in a resource of the core library; a static
// library needs to be told to keep it.
static void eingebauteVorlagenLaden() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this wrapper sits at file
    // scope.
    Q_INIT_RESOURCE(belege);
}

namespace closing {

namespace {
// Every Vorlage value in declaration order; vorlageVon and ersetzen search only this list, so a
// new kind must be added here too.
const Vorlage kAlle[] = {Vorlage::Bon80,           Vorlage::Bon58,           Vorlage::Ticket,        Vorlage::Etiketten,
                         Vorlage::Tagesabrechnung, Vorlage::TagesabrechnungW, Vorlage::Artikeljournal};

void beschreibbar(const QString& datei) {
    // Delivered files may be read-only; the shop edits its own copy.
    QFile(datei).setPermissions(QFile(datei).permissions() | QFileDevice::WriteOwner);
}
}

Belegvorlagen::Belegvorlagen(data::Tdm_datenbank& dm, const QString& reportordner, const QString& lieferordner)
    : m_dm(dm), m_ordner(reportordner), m_lieferordner(lieferordner) {
    eingebauteVorlagenLaden();
}

QString Belegvorlagen::dateiname(Vorlage v) {
    switch (v) {
    case Vorlage::Bon80:
        return QStringLiteral("EpsonBon80.json");
    case Vorlage::Bon58:
        return QStringLiteral("EpsonBon58.json");
    case Vorlage::Ticket:
        return QStringLiteral("Ticket.json");
    case Vorlage::Etiketten:
        return QStringLiteral("ArtikelEtiketten.json");
    case Vorlage::Tagesabrechnung:
        return QStringLiteral("Tagesabrechnung_bonformat.json");
    case Vorlage::TagesabrechnungW:
        return QStringLiteral("Tagesabrechnung_w_bonformat.json");
    case Vorlage::Artikeljournal:
        return QStringLiteral("Artikeljournal.json");
    }
    // Not reached for a declared value; an out-of-range value gives an empty name.
    return {};
}

std::optional<Vorlage> Belegvorlagen::vorlageVon(const QString& name) {
    for (Vorlage v : kAlle)
        if (dateiname(v) == name) return v;
    return std::nullopt;
}

QByteArray Belegvorlagen::eingebaut(Vorlage v) {
    // Built-in layouts sit in the ":/reports/" resource under the same file name they have on
    // disk.
    QFile f(QStringLiteral(":/reports/") + dateiname(v));
    // If the resource is missing, the file stays unopened and readAll returns an empty array.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString Belegvorlagen::datei(Vorlage v) const {
    return QDir(m_ordner).filePath(dateiname(v));
}

QString Belegvorlagen::originaldatei(Vorlage v) const {
    if (v == Vorlage::Etiketten)
        return QDir::cleanPath(QDir(m_ordner).filePath(QStringLiteral("../Reports_Original/") + dateiname(v)));
    return m_lieferordner.isEmpty() ? QString() : QDir(m_lieferordner).filePath(dateiname(v));
}

void Belegvorlagen::installieren(Vorlage v) {
    const QString original = originaldatei(v);
    // The label original is created once, copied from the delivery when it has one and otherwise
    // written from the built-in resource.
    if (v == Vorlage::Etiketten && !QFileInfo::exists(original)) {
        QDir().mkpath(QFileInfo(original).absolutePath());
        const QString geliefert = QDir(m_lieferordner).filePath(dateiname(v));
        if (!m_lieferordner.isEmpty() && QFileInfo::exists(geliefert)) {
            QFile::copy(geliefert, original);
            beschreibbar(original);
        } else {
            QSaveFile f(original);
            const QByteArray inhalt = eingebaut(v);
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // short write leaves no half-written file.
            if (f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size()) f.commit();
        }
    }
    const QString ziel = datei(v);
    // An existing file is the shop's own and is never overwritten here.
    if (QFileInfo::exists(ziel)) return;
    if (original.isEmpty() || !QFileInfo::exists(original)) return;
    QDir().mkpath(m_ordner);
    QFile::copy(original, ziel);
    beschreibbar(ziel);
}

bool Belegvorlagen::originalWiederherstellen(Vorlage v) {
    const QString ziel = datei(v), original = originaldatei(v);
    // Fails without touching the cache when the file cannot be removed, for instance when it does
    // not exist.
    if (!QFile::remove(ziel)) return false;
    // Drops the cached layout, so the next layout() call reads whatever is on disk now.
    m_stand.remove(int(v));
    if (original.isEmpty() || !QFile::copy(original, ziel)) return false;
    beschreibbar(ziel);
    return true;
}

QString Belegvorlagen::bearbeitbareDatei(Vorlage v) {
    installieren(v);
    const QString ziel = datei(v);
    // With no original to install from, the built-in copy is written so the designer always has a
    // file to open.
    if (!QFileInfo::exists(ziel)) {
        QDir().mkpath(m_ordner);
        QSaveFile f(ziel);
        const QByteArray inhalt = eingebaut(v);
        if (f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size()) f.commit();
    }
    return ziel;
}

void Belegvorlagen::protokollieren(Vorlage v, Stand& s, const QString& grund) {
    // The same reason again, for instance on every sale with the same broken file, is logged only
    // once. A good read clears letzterGrund, so a later break is logged anew.
    if (grund == s.letzterGrund) return;
    s.letzterGrund = grund;
    // The audit log keeps 150 characters: the file's name, not its folder.
    QString kurz = grund;
    kurz.replace(datei(v), dateiname(v));
    m_dm.protokoll(QStringLiteral("Layout %1: %2; eingebautes Layout verwendet").arg(dateiname(v), kurz));
}

std::array<qint64, 4> Belegvorlagen::dateistand(const QString& datei) {
    struct stat st {};
    // A missing file gives all -1, which differs from any real state, so its later appearance
    // leads to a read.
    if (::stat(QFile::encodeName(datei).constData(), &st) != 0) return {-1, -1, -1, -1};
    return {qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

const report::Layout& Belegvorlagen::layout(Vorlage v, bool neuLesen) {
    Stand& s = m_stand[int(v)];
    // Without neuLesen, a cached layout is returned without touching the disk, even if the file
    // has changed.
    if (s.layout && !neuLesen) return *s.layout;
    installieren(v);
    // Parsing a layout costs more than a sale's inserts: only an edited file is read again.
    const std::array<qint64, 4> stand = dateistand(datei(v));
    // An unchanged file keeps the layout already parsed, built-in or not.
    if (s.layout && stand == s.dateistand) return *s.layout;
    // The built-in bytes go along so the loader can fall back to them.
    report::GeladenesLayout g = report::LayoutLaden(datei(v), eingebaut(v));
    s.dateistand = stand;
    if (g.eingebaut)
        protokollieren(v, s, g.grund);
    else
        s.letzterGrund.clear();
    s.layout = std::move(g.layout);
    s.eingebaut = g.eingebaut;
    return *s.layout;
}

const report::Layout& Belegvorlagen::eingebautNehmen(Vorlage v, const QString& grund) {
    Stand& s = m_stand[int(v)];
    protokollieren(v, s, grund);
    // Parsed straight from the resource. s.dateistand stays as it was, so a later layout(v, true)
    // on an unchanged file keeps the built-in layout.
    s.layout = report::LayoutAusText(eingebaut(v), QStringLiteral("eingebautes Layout"));
    s.eingebaut = true;
    return *s.layout;
}

bool Belegvorlagen::eingebautInGebrauch(Vorlage v) const {
    // value() gives a default Stand, and so false, for a kind not loaded yet.
    return m_stand.value(int(v)).eingebaut;
}

bool Belegvorlagen::ersetzen(const QString& datei, const report::Layout& layout) {
    // Paths are compared in absolute form so that a relative name from the designer still matches.
    const QString pfad = QFileInfo(datei).absoluteFilePath();
    for (Vorlage v : kAlle) {
        if (QFileInfo(this->datei(v)).absoluteFilePath() != pfad) continue;
        Stand& s = m_stand[int(v)];
        s.layout = layout;
        s.eingebaut = false;
        s.letzterGrund.clear();
        // Records the file as just saved, so the next reread sees no change and keeps this layout
        // instead of parsing it again.
        s.dateistand = dateistand(pfad);
        return true;
    }
    return false;
}

} // namespace closing

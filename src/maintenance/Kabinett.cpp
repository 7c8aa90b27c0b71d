// glib's headers use "signals" as an identifier: they come before any Qt header.
#include <libgcab.h>

#include "basis/Fehler.h"
#include "maintenance/Kabinett.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

using basis::Fehler;

namespace maintenance {

namespace {

// The format counts the 32 KiB data blocks of a folder in 16 bits.
constexpr qint64 kHoechsteMitgliedsgroesse = qint64(0xFFFF) * 0x8000;

// The deleter for GObject references held in std::unique_ptr; each releases the one reference its
// creating call returned.
template <typename T> struct GUnref {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T> using GRef = std::unique_ptr<T, GUnref<T>>;

// Owns a GError filled by a GLib out-parameter and frees it on scope exit. GLib wants the pointer
// null when it is passed, and every failure here throws at once, so it is never filled twice.
struct GFehler {
    GError* e = nullptr;
    ~GFehler() {
        if (e) g_error_free(e);
    }
    QString text() const { return e ? QString::fromUtf8(e->message) : QStringLiteral("unbekannter Fehler"); }
};

// The path is converted with QFile::encodeName, the file system's own encoding.
GFile* datei(const QString& pfad) {
    return g_file_new_for_path(QFile::encodeName(pfad).constData());
}

// Accepts only a bare member name. For example, "sub/x.db", "a\\b", "." and ".." are all refused.
bool nameOhnePfad(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// A loaded cabinet; the input stream must stay open while members are extracted.
struct Geladen {
    // Members are destroyed in reverse order, so the cabinet is released before the stream it
    // reads from.
    GRef<GFile> file;
    GRef<GFileInputStream> strom;
    GRef<GCabCabinet> cab;
};

Geladen laden(const QString& archiv) {
    Geladen g;
    g.file.reset(datei(archiv));
    GFehler f;
    g.strom.reset(g_file_read(g.file.get(), nullptr, &f.e));
    if (!g.strom)
        throw Fehler(QStringLiteral("Archiv %1 kann nicht gelesen werden: %2").arg(archiv, f.text()));
    g.cab.reset(gcab_cabinet_new());
    // Loading reads the cabinet's directory from the stream; the data itself is read later during
    // extraction.
    if (!gcab_cabinet_load(g.cab.get(), G_INPUT_STREAM(g.strom.get()), nullptr, &f.e))
        throw Fehler(QStringLiteral("%1 ist kein gültiges Kabinettarchiv: %2").arg(archiv, f.text()));
    return g;
}

struct Auswahl {
    QByteArray gesucht, zielname;
    int gefunden = 0;
};

// Extraction callback: accepts only the member named `gesucht`, renames its output to `zielname`,
// and counts how many members matched.
gboolean nurGesuchtes(GCabFile* file, gpointer daten) {
    auto* a = static_cast<Auswahl*>(daten);
    if (a->gesucht != gcab_file_get_name(file)) return FALSE;
    ++a->gefunden;
    gcab_file_set_extract_name(file, a->zielname.constData());
    return TRUE;
}

} // namespace

void kabinettSchreiben(const QString& archiv, const QList<KabinettMitglied>& mitglieder) {
    if (mitglieder.isEmpty()) throw Fehler(QStringLiteral("Kabinettarchiv ohne Inhalt: ") + archiv);
    GRef<GCabCabinet> cab(gcab_cabinet_new());
    GCabFolder* ordner = gcab_folder_new(GCAB_COMPRESSION_MSZIP); // owned by cab after add
    GFehler f;
    // On failure the cabinet has not taken the folder, so its reference is dropped here.
    if (!gcab_cabinet_add_folder(cab.get(), ordner, &f.e)) {
        g_object_unref(ordner);
        throw Fehler(QStringLiteral("Kabinettarchiv %1: %2").arg(archiv, f.text()));
    }
    for (const KabinettMitglied& m : mitglieder) {
        if (!nameOhnePfad(m.name))
            throw Fehler(QStringLiteral("Ungültiger Name im Kabinettarchiv: ") + m.name);
        const QFileInfo info(m.quelle);
        if (!info.isFile()) throw Fehler(QStringLiteral("Datei %1 nicht gefunden").arg(m.quelle));
        // The limit is 65535 × 32768 = 2,147,450,880 bytes.
        if (info.size() > kHoechsteMitgliedsgroesse)
            throw Fehler(QStringLiteral("Datei %1 ist zu groß für ein Kabinettarchiv").arg(m.quelle));
        GRef<GFile> quelle(datei(m.quelle));
        GRef<GCabFile> eintrag(gcab_file_new_with_file(m.name.toUtf8().constData(), quelle.get()));
        // FALSE means no recursion into folders; a failure leaves nothing written yet.
        if (!gcab_folder_add_file(ordner, eintrag.get(), FALSE, nullptr, &f.e))
            throw Fehler(QStringLiteral("Kabinettarchiv %1: %2").arg(archiv, f.text()));
    }
    GRef<GFile> ziel(datei(archiv));
    GRef<GFileOutputStream> strom(
        g_file_replace(ziel.get(), nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr, &f.e));
    if (!strom)
        throw Fehler(QStringLiteral("Archiv %1 kann nicht angelegt werden: %2").arg(archiv, f.text()));
    const bool geschrieben =
        gcab_cabinet_write_simple(cab.get(), G_OUTPUT_STREAM(strom.get()), nullptr, nullptr, nullptr, &f.e);
    if (!geschrieben) {
        // Closing a replace stream commits it: drop the half-written file instead.
        GFehler egal;
        g_output_stream_close(G_OUTPUT_STREAM(strom.get()), nullptr, &egal.e);
        // Removes whatever the close left behind, so no half-written archive stays.
        QFile::remove(archiv);
        throw Fehler(QStringLiteral("Archiv %1 kann nicht geschrieben werden: %2").arg(archiv, f.text()));
    }
    // A failing close also counts as a failed write, and the file is removed.
    if (!g_output_stream_close(G_OUTPUT_STREAM(strom.get()), nullptr, &f.e)) {
        QFile::remove(archiv);
        throw Fehler(QStringLiteral("Archiv %1 kann nicht geschrieben werden: %2").arg(archiv, f.text()));
    }
}

// Lists every member of every folder with the size recorded in the cabinet. g_slist_free frees
// only the list cells; the files belong to their folder.
QList<KabinettEintrag> kabinettInhalt(const QString& archiv) {
    Geladen g = laden(archiv);
    QList<KabinettEintrag> liste;
    GPtrArray* ordner = gcab_cabinet_get_folders(g.cab.get());
    for (guint i = 0; ordner && i < ordner->len; ++i) {
        GSList* dateien = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(ordner, i)));
        for (GSList* d = dateien; d; d = d->next) {
            auto* file = GCAB_FILE(d->data);
            liste.append({QString::fromUtf8(gcab_file_get_name(file)), qint64(gcab_file_get_size(file))});
        }
        g_slist_free(dateien);
    }
    return liste;
}

void kabinettEntpacken(const QString& archiv, const QString& mitglied, const QString& zielDatei) {
    qint64 erwartet = -1;
    // With duplicate names, the last entry's size is kept. The archive is loaded here once more
    // for the extraction below.
    for (const KabinettEintrag& e : kabinettInhalt(archiv))
        if (e.name == mitglied) erwartet = e.groesse;
    if (erwartet < 0) throw Fehler(QStringLiteral("Archiv %1 enthält keine Datei %2").arg(archiv, mitglied));

    const QFileInfo ziel(zielDatei);
    // The old target is removed first, so a leftover file can never pass the size check.
    QFile::remove(zielDatei);
    Geladen g = laden(archiv);
    // The output folder is the target's folder and the member's name is replaced by the target's
    // file name, so the file lands exactly at zielDatei.
    Auswahl auswahl{mitglied.toUtf8(), QFile::encodeName(ziel.fileName())};
    GRef<GFile> ordner(datei(ziel.absolutePath()));
    GFehler f;
    const bool ok =
        gcab_cabinet_extract_simple(g.cab.get(), ordner.get(), nurGesuchtes, &auswahl, nullptr, &f.e);
    // No match or more than one match counts as damage, and any partial output is removed.
    if (!ok || auswahl.gefunden != 1) {
        QFile::remove(zielDatei);
        throw Fehler(QStringLiteral("Archiv %1 ist beschädigt: %2").arg(archiv, f.text()));
    }
    const qint64 gelesen = QFileInfo(zielDatei).size();
    // The extracted size must equal the size in the cabinet's directory; a shorter file means a
    // truncated archive.
    if (gelesen != erwartet) {
        QFile::remove(zielDatei);
        throw Fehler(QStringLiteral("Archiv %1 ist unvollständig: %2 von %3 Bytes lesbar")
                         .arg(archiv)
                         .arg(gelesen)
                         .arg(erwartet));
    }
}

} // namespace maintenance

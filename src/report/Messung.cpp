/*
 * Measures text in millimetres by working in the device pixels of one shared 1×1 image set to 1200
 * dpi and scaling the results by kMmProPixel. qfont turns a Schrift into a QFont after installing
 * the font substitutions once. Messung caches one font with its metrics per distinct Schrift, and
 * every query goes through that cache. umbrechen and kuerzen convert the requested width to
 * pixels, let QTextLayout or repeated width checks decide where the text ends, and return plain
 * strings.
 */
#include "report/Messung.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <mutex>

namespace report {

namespace {
constexpr double kDpi = 1200;
// One device pixel is 25.4 / 1200 ≈ 0.0212 mm, so about 47.24 pixels make one millimetre.
constexpr double kMmProPixel = 25.4 / kDpi;

// Built once on first use and shared by every Messung; its dots-per-metre values (1200 / 0.0254 ≈
// 47244) make the metrics and layouts bound to it measure at 1200 dpi.
QImage& geraet() {
    static QImage bild = [] {
        QImage b(1, 1, QImage::Format_RGB32);
        b.setDotsPerMeterX(qRound(kDpi / 0.0254));
        b.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return b;
    }();
    return bild;
}
} // namespace

void schriftenEinrichten() {
    static std::once_flag einmal;
    // call_once inserts the substitutions a single time, even when several threads ask for fonts
    // at once.
    std::call_once(einmal, [] {
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
        QFont::insertSubstitutions(QStringLiteral("Helvetica"), {QStringLiteral("Liberation Sans")});
        QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")});
    });
}

QFont qfont(const Schrift& s) {
    schriftenEinrichten();
    QFont f(s.name);
    f.setPointSizeF(s.groesse);
    f.setBold(s.fett);
    f.setItalic(s.kursiv);
    f.setUnderline(s.unterstrichen);
    // Hinting is switched off so glyph advances scale with the point size instead of being fitted
    // to a pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct Messung::Eintrag {
    // The metrics are bound to the 1200 dpi image, so every value they return is in pixels of that
    // resolution.
    explicit Eintrag(const Schrift& s) : font(qfont(s)), metrik(font, &geraet()) {}
    QFont font;
    QFontMetricsF metrik;
};

Messung::Eintrag& Messung::eintrag(const Schrift& s) {
    // All five fields of the Schrift go into the key, so equal fonts share one cache entry and any
    // differing field gets its own entry.
    const QString schluessel = QStringLiteral("%1|%2|%3%4%5")
                                   .arg(s.name)
                                   .arg(s.groesse)
                                   .arg(s.fett)
                                   .arg(s.kursiv)
                                   .arg(s.unterstrichen);
    auto it = m_cache.find(schluessel);
    // Entries are created on first use and never removed; because each Eintrag lives behind a
    // shared_ptr, the returned reference stays valid when the hash later grows.
    if (it == m_cache.end()) it = m_cache.insert(schluessel, std::make_shared<Eintrag>(s));
    return **it;
}

double Messung::zeilenhoehe(const Schrift& s) {
    return eintrag(s).metrik.lineSpacing() * kMmProPixel;
}

double Messung::oberlaenge(const Schrift& s) {
    return eintrag(s).metrik.ascent() * kMmProPixel;
}

double Messung::breite(const Schrift& s, const QString& text) {
    return eintrag(s).metrik.horizontalAdvance(text) * kMmProPixel;
}

QStringList Messung::umbrechen(const Schrift& s, const QString& text, double breite, bool jedesZeichen) {
    QStringList zeilen;
    // Millimetres to device pixels, e.g. 50 mm / 0.0212 ≈ 2362 px.
    const double px = breite / kMmProPixel;
    // Each '\n'-separated paragraph is laid out on its own; an empty paragraph adds an empty line,
    // so blank lines survive wrapping.
    for (const QString& absatz : text.split(QLatin1Char('\n'))) {
        if (absatz.isEmpty()) {
            zeilen << QString();
            continue;
        }
        QTextLayout layout(absatz, eintrag(s).font, &geraet());
        QTextOption o;
        o.setWrapMode(jedesZeichen ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(o);
        layout.beginLayout();
        // Every line gets the full width and QTextLayout chooses the break; trimmed() drops the
        // blanks left at a break.
        for (QTextLine z = layout.createLine(); z.isValid(); z = layout.createLine()) {
            z.setLineWidth(px);
            zeilen << absatz.mid(z.textStart(), z.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return zeilen;
}

QString Messung::kuerzen(const Schrift& s, const QString& text, double breite) {
    const QFontMetricsF& m = eintrag(s).metrik;
    // The half-pixel allowance lets text whose measured width overshoots by rounding alone still
    // count as fitting.
    const double px = breite / kMmProPixel + 0.5;
    if (m.horizontalAdvance(text) <= px) return text;
    int n = int(text.size());
    // Characters are dropped from the end one at a time until the rest fits; if not even one
    // character fits, the result is empty.
    while (n > 0 && m.horizontalAdvance(text.left(n)) > px)
        --n;
    return text.left(n);
}

} // namespace report

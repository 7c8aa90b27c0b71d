/*
 * Draws sales per exhibitor as one horizontal bar set in a chart view, with a label under it for
 * the hovered bar. zeigen rebuilds the whole chart on each call, folds the smallest exhibitors
 * into one bar, and keeps the full names and amounts in top-to-bottom order. The bar set's hover
 * signal turns its bottom-based index into that order and calls balkenBeruehrt, which fills the
 * label and a tooltip. The symbol set by waehrungSetzen is used by the next zeigen and by every
 * hover text.
 */
#include "closing/Ausstellerdiagramm.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace closing {

namespace {
const char* const kRuhe = "Zeiger auf einen Balken: Betrag des Ausstellers";
// More bars than this leave no room for their names: the smallest are summed up.
constexpr int kBalken = 15;
// Longer names are cut to 27 characters plus an ellipsis on the axis; the hover text keeps the
// full name.
constexpr int kNamenslaenge = 28;
} // namespace

Ausstellerdiagramm::Ausstellerdiagramm(QWidget* eltern)
    : QWidget(eltern), m_ansicht(new QChartView(this)), m_hinweis(new QLabel(QString::fromUtf8(kRuhe), this)) {
    setObjectName(QStringLiteral("ch_aussteller"));
    m_hinweis->setObjectName(QStringLiteral("lbl_diagrammhinweis"));
    m_ansicht->setRenderHint(QPainter::Antialiasing);
    m_ansicht->setMinimumHeight(160);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_ansicht, 1);
    l->addWidget(m_hinweis);
    // Starts with an empty chart under the resting hint.
    zeigen({}, QString());
}

void Ausstellerdiagramm::zeigen(const QList<Ausstellersumme>& summen, const QString& titel) {
    QList<Ausstellersumme> s = summen;
    // Largest at the top: a horizontal bar series draws its first category at the bottom.
    std::stable_sort(s.begin(), s.end(), [](const Ausstellersumme& a, const Ausstellersumme& b) {
        return a.Betrag < b.Betrag;
    });
    if (s.size() > kBalken) {
        Ausstellersumme rest;
        // Example: 20 exhibitors sorted ascending give weg = 20 - 14 = 6, so the six smallest
        // become one "übrige 6 Aussteller" bar and 14 remain, 15 bars in all.
        const qsizetype weg = s.size() - (kBalken - 1);
        for (qsizetype i = 0; i < weg; ++i)
            rest.Betrag += s.at(i).Betrag;
        rest.Name_AG = QStringLiteral("übrige %1 Aussteller").arg(weg);
        s = s.mid(weg);
        // The rest bar goes first, so it is drawn at the bottom whatever its sum.
        s.prepend(rest);
    }
    m_namen.clear();
    m_betraege.clear();
    auto* satz = new QBarSet(QStringLiteral("Umsatz"));
    satz->setColor(QColor(0x2e, 0x7d, 0xb5));
    QStringList kategorien;
    double groesster = 0;
    for (const Ausstellersumme& a : s) {
        const QString name = a.Name_AG.isEmpty() ? QStringLiteral("(ohne Aussteller)") : a.Name_AG;
        // Category names must differ: an elided one keeps its place by a trailing blank.
        QString kurz = name.size() > kNamenslaenge ? name.left(kNamenslaenge - 1) + QChar(0x2026) : name;
        // Two names cut to the same 28 characters, or two equal names, get one or more trailing
        // blanks so the axis keeps one category per bar.
        while (kategorien.contains(kurz))
            kurz += u' ';
        kategorien << kurz;
        *satz << a.Betrag.alsDouble();
        groesster = std::max(groesster, a.Betrag.alsDouble());
        // prepend reverses the ascending order, so index 0 of m_namen and m_betraege is the top
        // bar.
        m_namen.prepend(name);
        m_betraege.prepend(a.Betrag);
    }
    auto* reihe = new QHorizontalBarSeries;
    reihe->append(satz);
    // n is captured by value as this chart's bar count, so the mapping stays right for the lists
    // built by this call.
    connect(satz, &QBarSet::hovered, this, [this, n = int(s.size())](bool darauf, int index) {
        // Indexes count from the bottom; the lists from the top.
        balkenBeruehrt(n - 1 - index, darauf);
    });

    auto* diagramm = new QChart;
    diagramm->setTitle(titel);
    diagramm->addSeries(reihe);
    diagramm->legend()->hide();
    diagramm->setAnimationOptions(QChart::NoAnimation);
    auto* achseY = new QBarCategoryAxis;
    achseY->append(kategorien);
    diagramm->addAxis(achseY, Qt::AlignLeft);
    reihe->attachAxis(achseY);
    auto* achseX = new QValueAxis;
    // Gives a range of 0..1 when the list is empty or all amounts are zero, so the axis never has
    // a zero span.
    achseX->setRange(0, groesster > 0 ? groesster : 1);
    achseX->applyNiceNumbers();
    const QString symbol = m_waehrung.isEmpty() ? QStringLiteral("€") : m_waehrung;
    // The label format is printf-style, so a percent sign in the symbol is doubled to print as
    // itself.
    achseX->setLabelFormat(QStringLiteral("%.0f ") + QString(symbol).replace(u'%', QStringLiteral("%%")));
    achseX->setTitleText(QStringLiteral("Umsatz in ") + symbol);
    diagramm->addAxis(achseX, Qt::AlignBottom);
    reihe->attachAxis(achseX);
    // The old chart is deleted only after the view holds the new one.
    QChart* alt = m_ansicht->chart();
    m_ansicht->setChart(diagramm);
    delete alt;
    m_hinweis->setText(QString::fromUtf8(kRuhe));
}

void Ausstellerdiagramm::balkenBeruehrt(int index, bool darauf) {
    // A leave event, or an index outside the current lists, brings back the resting hint and hides
    // the tooltip.
    if (!darauf || index < 0 || index >= m_namen.size()) {
        m_hinweis->setText(QString::fromUtf8(kRuhe));
        QToolTip::hideText();
        return;
    }
    const QString text = m_namen.at(index) + QStringLiteral(": ") + m_betraege.at(index).text() + u' ' + m_waehrung;
    m_hinweis->setText(text);
    QToolTip::showText(QCursor::pos(), text, m_ansicht);
}

QString Ausstellerdiagramm::hinweis() const { return m_hinweis->text(); }

} // namespace closing

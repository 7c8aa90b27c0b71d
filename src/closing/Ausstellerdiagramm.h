#pragma once
#include "closing/Tagesabrechnung.h"

#include <QList>
#include <QWidget>

class QChart;
class QChartView;
class QLabel;

namespace closing {

// Sales by exhibitor as horizontal bars, largest first; resting the pointer on
// a bar shows its exhibitor and amount.
class Ausstellerdiagramm : public QWidget {
    Q_OBJECT
public:
    explicit Ausstellerdiagramm(QWidget* eltern = nullptr);
    void zeigen(const QList<Ausstellersumme>& summen, const QString& titel);
    // Exhibitors shown, from the top.
    QStringList namen() const { return m_namen; }
    // What the pointer rests on ("Imkerei: 11,00 €"), or the hint when it rests on no bar.
    QString hinweis() const;
    // Hover over the bar of an exhibitor, as the chart reports it.
    void balkenBeruehrt(int index, bool darauf);
    QChartView* ansicht() const { return m_ansicht; }
    void waehrungSetzen(const QString& symbol) { m_waehrung = symbol; }

private:
    QChartView* m_ansicht;
    QLabel* m_hinweis;
    QStringList m_namen;
    QList<basis::Geld> m_betraege;
    QString m_waehrung = QStringLiteral("€");
};

} // namespace closing

/*
 * Builds the payment type dialog as an exclusive group of six checkable buttons whose ids 0 to 5
 * are the payment types, plus a hidden caller selector. The caller sets the caller index and may
 * press a type down before showing the dialog. Übernehmen then uses the caller to decide whether
 * the pressed type goes into GewaehlteZahlungsart and the dialog closes.
 */
#include "closing/Tfrm_zahlungsart.h"

#include "basis/Tfrm_strings.h"
#include "shell/EinstellungBinder.h"
#include "shell/Meldungen.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace closing {

Tfrm_zahlungsart::Tfrm_zahlungsart(QWidget* eltern) : QDialog(eltern), m_arten(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("Tfrm_zahlungsart"));
    setWindowTitle(QStringLiteral("Zahlungsart"));
    auto* layout = new QVBoxLayout(this);
    auto* raster = new QGridLayout;
    const struct {
        const char* name;
        const char* text;
    } knoepfe[] = {{"btn_bargeld", "Bar"},   {"btn_bankomat", "EC-CARD"}, {"btn_kreditkarte", "Kreditkar."},
                   {"btn_scheck", "Scheck"}, {"btn_rechnung", "Rechnu."}, {"btn_sonstiges", "Gutschrift"}};
    for (int tag = 0; tag < 6; ++tag) {
        auto* b = new QPushButton(QString::fromUtf8(knoepfe[tag].text), this);
        b->setObjectName(QLatin1String(knoepfe[tag].name));
        b->setCheckable(true);
        b->setMinimumSize(110, 60);
        m_arten->addButton(b, tag);
        // Three buttons per row: id 4, for example, lands in row 1, column 1.
        raster->addWidget(b, tag / 3, tag % 3);
    }
    m_arten->setExclusive(true);
    // Exclusive, with one button down from the start, so a type is always down and clicking cannot
    // clear it.
    m_arten->button(0)->setChecked(true);
    layout->addLayout(raster);
    auto* uebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    uebernehmen->setObjectName(QStringLiteral("btn_uebernehmen"));
    // Not auto-default, so focus on this button does not make Enter take the type over.
    uebernehmen->setAutoDefault(false);
    connect(uebernehmen, &QPushButton::clicked, this, &Tfrm_zahlungsart::btn_uebernehmenClick);
    layout->addWidget(uebernehmen);
    m_aufrufer = new shell::RadioGruppe(QString(),
                                        {QStringLiteral("keiner"), QStringLiteral("Tagesabrechnung Shopkassa"),
                                         QStringLiteral("Gastrokassa"), QStringLiteral("Tagesabrechnung Gastrokassa")},
                                        this);
    m_aufrufer->setObjectName(QStringLiteral("rg_aufrufer"));
    m_aufrufer->setItemIndex(0);
    // Hidden, so only code sets the caller, through aufruferSetzen.
    m_aufrufer->hide();
    layout->addWidget(m_aufrufer);
}

void Tfrm_zahlungsart::aufruferSetzen(int index) {
    m_aufrufer->setItemIndex(index);
}

int Tfrm_zahlungsart::aufrufer() const {
    return m_aufrufer->itemIndex();
}

void Tfrm_zahlungsart::artDruecken(int zahlungsart) {
    if (QAbstractButton* b = m_arten->button(zahlungsart)) b->setChecked(true);
}

int Tfrm_zahlungsart::gedrueckt() const {
    return m_arten->checkedId();
}

void Tfrm_zahlungsart::btn_uebernehmenClick() {
    switch (aufrufer()) {
    case 1:
        GewaehlteZahlungsart = gedrueckt();
        accept();
        return;
    // Without a caller the message sm_40 is shown and the dialog stays open.
    case 0:
        shell::Meldungen::zeigen(this, basis::Tfrm_strings::text("sm_40"));
        return;
    default:
        return; // the other callers belong to other registers
    }
}

} // namespace closing

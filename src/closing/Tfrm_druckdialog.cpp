/*
 * Builds the print dialog from the print system's printer list, with a copy count of 1 to 99, and
 * hands the chosen printer and count back as a Druckwahl. fragen is the usual way in: it
 * constructs the dialog on the stack, runs it modally and reads wahl only when the dialog was
 * accepted.
 */
#include "closing/Tfrm_druckdialog.h"

#include "report/Drucksystem.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace closing {

Tfrm_druckdialog::Tfrm_druckdialog(const report::Drucksystem& drucker, const QString& vorgabe, QWidget* eltern)
    : QDialog(eltern) {
    setObjectName(QStringLiteral("Tfrm_druckdialog"));
    setWindowTitle(QStringLiteral("Drucken"));
    auto* l = new QFormLayout(this);
    m_drucker = new QComboBox(this);
    m_drucker->setObjectName(QStringLiteral("cb_druckerwahl"));
    m_drucker->addItems(drucker.druckerListe());
    // A printer that is gone is still shown, so the owner sees what was set.
    if (!vorgabe.isEmpty() && m_drucker->findText(vorgabe) < 0) m_drucker->addItem(vorgabe);
    // Without a preset the combo box keeps its first entry, so the first listed printer is chosen;
    // an empty list and no preset leave the printer text empty.
    if (!vorgabe.isEmpty()) m_drucker->setCurrentText(vorgabe);
    l->addRow(QStringLiteral("Drucker:"), m_drucker);
    m_kopien = new QSpinBox(this);
    m_kopien->setObjectName(QStringLiteral("ed_kopien"));
    // The spin box is clamped to its new lowest value, so the dialog first offers one copy.
    m_kopien->setRange(1, 99);
    l->addRow(QStringLiteral("Exemplare:"), m_kopien);
    auto* knoepfe = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Drucken"), this);
    ok->setObjectName(QStringLiteral("btn_drucken"));
    ok->setDefault(true);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("btn_abbrechen"));
    knoepfe->addStretch(1);
    knoepfe->addWidget(ok);
    knoepfe->addWidget(abbrechen);
    l->addRow(knoepfe);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

Druckwahl Tfrm_druckdialog::wahl() const {
    return {m_drucker->currentText(), m_kopien->value()};
}

std::optional<Druckwahl> Tfrm_druckdialog::fragen(const report::Drucksystem& drucker, const QString& vorgabe,
                                                  QWidget* eltern) {
    Tfrm_druckdialog d(drucker, vorgabe, eltern);
    // Abbrechen, the window's close button and Escape all end as rejected, so each gives nullopt.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.wahl();
}

} // namespace closing

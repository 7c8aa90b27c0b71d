/*
 * Declares the general settings page: a Reiter built on a Kasse that holds a text edit together
 * with the controls of a format bar for font, size, style toggles, alignment, and text and
 * background colour menus.
 */
#pragma once
#include "shell/Reiter.h"

#include <QList>
#include <utility>

class QFontComboBox;
class QMenu;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

namespace shell {

// The general settings page "Einstellungen" (ts_settings).
class EinstellungenSeite : public Reiter {
    Q_OBJECT
public:
    explicit EinstellungenSeite(Kasse& kasse, QWidget* eltern = nullptr);
    QTextEdit* zusatztext() const { return m_zusatztext; }

    // The format bar's colour menus (for the marked current colour).
    QMenu* textfarben() const { return m_textfarben; }
    QMenu* hintergrundfarben() const { return m_hintergrundfarben; }

private:
    QWidget* formatleiste();
    void formatAnwenden(const QTextCharFormat& fmt);
    void formatZeigen(const QTextCharFormat& fmt);
    void absatzZeigen();
    // A reference, so the page must not outlive the Kasse it was built with.
    Kasse& m_kasse;
    QTextEdit* m_zusatztext;
    QFontComboBox* m_schrift = nullptr;
    QSpinBox* m_groesse = nullptr;
    QToolButton *m_fett = nullptr, *m_kursiv = nullptr, *m_unterstrichen = nullptr, *m_hoch = nullptr,
                *m_tief = nullptr, *m_aufzaehlung = nullptr;
    // Each alignment button paired with the Qt::Alignment value it belongs to.
    QList<std::pair<QToolButton*, Qt::Alignment>> m_ausrichtung;
    QMenu *m_textfarben = nullptr, *m_hintergrundfarben = nullptr;
};

} // namespace shell

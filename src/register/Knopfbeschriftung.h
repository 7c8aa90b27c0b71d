#pragma once
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace kasse {

// A button of the register screen. A fixed caption ("Barzahlung") is never
// cut: the button is at least as wide as the caption needs at its current
// font, so the layout gives the room. A caption from the shop's data (articles,
// exhibitors) is fitted into the button instead: a line that does not fit is
// drawn shortened with "…" and the whole caption goes into the tooltip; text()
// stays the whole caption, the property "beschriftung" holds what is drawn.
// A picture shrinks, or is left out, before a caption is touched.
class Kassenknopf : public QPushButton {
public:
    Kassenknopf(const QString& text, QWidget* eltern);

    // A caption from the data; `hinweis` is the tooltip while the caption fits.
    void datenSetzen(const QString& text, const QString& hinweis);
    // A picture beside the caption, at most `groesse`.
    void bildSetzen(const QIcon& bild, QSize groesse);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;
    void paintEvent(QPaintEvent* ereignis) override;

private:
    QSize rand() const;
    QSize textgroesse(const QString& text) const;
    void einpassen();

    bool m_daten = false;
    QString m_hinweis, m_angezeigt;
    QIcon m_bild;
    QSize m_bildGroesse;
    bool m_passt = false; // re-entry guard: setting text or icon asks for a new layout
};

// A one-line label with a text from the data (the title of the article
// page): drawn shortened with "…" to its width, the whole text in the tooltip
// (text() stays whole, the property "beschriftung" holds what is drawn). It
// never widens the screen.
class Datenzeile : public QLabel {
public:
    explicit Datenzeile(QWidget* eltern) : QLabel(eltern) {}
    void textSetzen(const QString& text);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;
    void paintEvent(QPaintEvent* ereignis) override;

private:
    void einpassen();
    QString m_angezeigt;
};

} // namespace kasse

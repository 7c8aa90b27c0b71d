#pragma once
#include "report/Seiten.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace report {

// The on-screen preview: pages, zoom, page navigation. It has no print button:
// previews are view-only, printing goes through the program's own actions.
class Vorschau : public QDialog {
    Q_OBJECT
public:
    explicit Vorschau(Seiten seiten, QWidget* eltern = nullptr);

    const Seiten& seiten() const { return m_seiten; }
    int seite() const { return m_seite; } // 0-based
    int seitenAnzahl() const { return m_seiten.anzahl(); }
    int zoom() const { return m_zoom; } // percent
    void zeigeSeite(int seite);
    void setZoom(int prozent);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void aktualisieren();

    Seiten m_seiten;
    int m_seite = 0;
    int m_zoom = 100;
    QScrollArea* m_flaeche;
    QLabel* m_bild;
    QLabel* m_position;
    QComboBox* m_zoomWahl;
    QToolButton *m_erste, *m_zurueck, *m_weiter, *m_letzte;
};

} // namespace report

/*
 * Builds the help dialog around a text browser and keeps its buttons in step with it: back and
 * forward follow the browser's history signals, the title follows each loaded page, and
 * startseiteSetzen loads a start page and drops the earlier history.
 */
#include "shell/Hilfefenster.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace shell {

Hilfefenster::Hilfefenster(QWidget* eltern) : QDialog(eltern), m_browser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("dlg_hilfe"));
    setWindowTitle(QStringLiteral("Hilfe"));
    m_browser->setObjectName(QStringLiteral("tb_hilfe"));
    m_browser->setOpenExternalLinks(true);
    auto knopf = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Without auto-default, Enter in the dialog does not press any of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    m_zurueck = knopf("btn_zurueck", QStringLiteral("Zurück"));
    m_vor = knopf("btn_vor", QStringLiteral("Vor"));
    auto* start = knopf("btn_startseite", QStringLiteral("Startseite"));
    auto* schliessen = knopf("btn_schliessen", QStringLiteral("Schliessen"));
    // Disabled until the browser reports a page to go back or forward to.
    m_zurueck->setEnabled(false);
    m_vor->setEnabled(false);
    connect(m_zurueck, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_vor, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(start, &QPushButton::clicked, this, &Hilfefenster::startseiteZeigen);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_zurueck, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_vor, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString titel = m_browser->documentTitle();
        // A page without a title keeps the default title.
        setWindowTitle(titel.isEmpty() ? QStringLiteral("Hilfe") : titel);
    });

    auto* leiste = new QHBoxLayout;
    for (QPushButton* b : {m_zurueck, m_vor, start})
        leiste->addWidget(b);
    leiste->addStretch();
    leiste->addWidget(schliessen);
    auto* l = new QVBoxLayout(this);
    l->addLayout(leiste);
    l->addWidget(m_browser, 1);

    // Beside the register on its screen, room left for the window's frame.
    const QScreen* bildschirm = eltern ? eltern->screen() : QGuiApplication::primaryScreen();
    // E.g. an available 1280×984 leaves 1240×904, bounded to 900×680, while an available 800×560
    // gives 760×480; without any screen the full 900×680 is used.
    const QSize platz = bildschirm ? bildschirm->availableSize() - QSize(40, 80) : QSize(900, 680);
    resize(QSize(900, 680).boundedTo(platz));
}

void Hilfefenster::startseiteSetzen(const QString& seite) {
    // A leading colon marks a resource, so ":/hilfe/index.html" becomes "qrc:/hilfe/index.html";
    // anything else is taken as a local file path.
    m_start = seite.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + seite) : QUrl::fromLocalFile(seite);
    startseiteZeigen();
    // Each opening starts afresh: no way back into the last visit.
    m_browser->clearHistory();
}

void Hilfefenster::startseiteZeigen() {
    m_browser->setSource(m_start);
}

} // namespace shell

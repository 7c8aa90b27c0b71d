#pragma once
#include <QDialog>
#include <QUrl>

class QPushButton;
class QTextBrowser;

namespace shell {

// The help pages in a window of the register itself: a browser with back,
// forward and the start page. Links between the pages open here; a link out of
// the help (web, mail) goes to the system's program for it.
class Hilfefenster : public QDialog {
    Q_OBJECT
public:
    explicit Hilfefenster(QWidget* eltern = nullptr);

    // The start page, a file or a built-in page (":/..."); it is shown at once.
    void startseiteSetzen(const QString& seite);
    void startseiteZeigen();
    QTextBrowser* browser() const { return m_browser; }

private:
    QUrl m_start;
    QTextBrowser* m_browser;
    QPushButton *m_zurueck, *m_vor;
};

} // namespace shell

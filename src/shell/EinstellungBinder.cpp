/*
 * Binds widgets to settings keys in both directions, and defines RadioGruppe, a group box whose
 * radio buttons are numbered by position. binden takes the property from the part of the key after
 * the last dot. It shows the stored value at once and again on every geaendert for that key, and,
 * except for Visible and Enabled, writes the widget's edits back with setzen. Widget types are
 * tried in a fixed order with qobject_cast, and the first that fits decides how the value is read
 * and written.
 */
#include "shell/EinstellungBinder.h"

#include "basis/Einstellungen.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace basis;

namespace shell {

RadioGruppe::RadioGruppe(const QString& titel, const QStringList& eintraege, QWidget* eltern)
    : QGroupBox(titel, eltern), m_gruppe(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < eintraege.size(); ++i) {
        auto* rb = new QRadioButton(eintraege.at(i), this);
        // The button ids are the entry positions 0, 1, 2 and so on, which is the item index stored
        // in the settings.
        m_gruppe->addButton(rb, i);
        layout->addWidget(rb);
    }
    // idToggled fires both for the button turned off and for the one turned on; only the latter
    // emits, so a change from 0 to 2 emits itemIndexChanged(2) once.
    connect(m_gruppe, &QButtonGroup::idToggled, this, [this](int id, bool an) {
        if (an) emit itemIndexChanged(id);
    });
}

// -1 when no button is checked.
int RadioGruppe::itemIndex() const { return m_gruppe->checkedId(); }

void RadioGruppe::setItemIndex(int index) {
    // An index with no button, such as -1 or one past the last entry, leaves the selection as it
    // is.
    if (QAbstractButton* b = m_gruppe->button(index)) b->setChecked(true);
}

namespace {

// Writes the widget's current value to the key whenever the signal fires; the slot ignores the
// signal's arguments and reads the value through lesen. The store is the connection's context, so
// the connection ends when the store is destroyed.
template <typename W, typename Signal, typename Lesen>
void zurueck(W* w, Einstellungen& e, const QString& k, Signal signal, Lesen lesen) {
    QObject::connect(w, signal, &e, [w, &e, k, lesen] { e.setzen(k, lesen(w)); });
}

} // namespace

void EinstellungBinder::binden(QWidget* widget, Einstellungen& e, const char* eigenschaft) {
    // Builds the key from the object name: a widget named "ed_firma" with "Text" binds
    // "ed_firma.Text".
    binden(widget, e, widget->objectName() + QLatin1Char('.') + QLatin1String(eigenschaft));
}

void EinstellungBinder::binden(QWidget* w, Einstellungen& e, const QString& k) {
    // The part after the last dot picks the property: "cb_land.ItemIndex" gives "ItemIndex".
    const QString art = k.section(QLatin1Char('.'), -1);
    // Store -> widget, now and on every later change.
    auto anzeigen = [w, art](const QVariant& v) {
        // The blocker stops a shown value from firing the widget's change signal, which would
        // write the same value straight back. Visible and Enabled are tested first, whatever the
        // widget type.
        const QSignalBlocker sperre(w);
        if (art == QLatin1String("Visible")) w->setVisible(v.toBool());
        else if (art == QLatin1String("Enabled")) w->setEnabled(v.toBool());
        else if (auto* le = qobject_cast<QLineEdit*>(w)) le->setText(v.toString());
        else if (auto* pt = qobject_cast<QPlainTextEdit*>(w)) pt->setPlainText(v.toStringList().join(QLatin1Char('\n')));
        else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // A combo box is set by index for ItemIndex and by edit text when editable; otherwise
            // it looks the text up. Text not in the list selects the first item, because
            // findText's -1 is raised to 0.
            if (art == QLatin1String("ItemIndex")) cb->setCurrentIndex(v.toInt());
            else if (cb->isEditable()) cb->setEditText(v.toString());
            else cb->setCurrentIndex(qMax(0, cb->findText(v.toString())));
        } else if (auto* rg = qobject_cast<RadioGruppe*>(w)) rg->setItemIndex(v.toInt());
        else if (auto* te = qobject_cast<QTimeEdit*>(w)) te->setTime(v.toTime());
        else if (auto* sb = qobject_cast<QSpinBox*>(w)) sb->setValue(v.toInt());
        else if (auto* ds = qobject_cast<QDoubleSpinBox*>(w)) ds->setValue(v.toDouble());
        else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) sl->setValue(v.toInt());
        else if (auto* ab = qobject_cast<QAbstractButton*>(w)) ab->setChecked(v.toBool());
    };
    anzeigen(e.wert(k));
    // The widget is the context, so this connection ends with the widget. Changes to every key
    // reach the lambda, and only the bound key is shown.
    QObject::connect(&e, &Einstellungen::geaendert, w, [k, anzeigen](const QString& schluessel, const QVariant& v) {
        if (schluessel == k) anzeigen(v);
    });

    // Widget -> store.
    if (art == QLatin1String("Visible") || art == QLatin1String("Enabled")) return;
    // Visible and Enabled returned above, so they only ever follow the store.
    if (auto* le = qobject_cast<QLineEdit*>(w))
        zurueck(le, e, k, &QLineEdit::textChanged, [](QLineEdit* x) { return QVariant(x->text()); });
    else if (auto* pt = qobject_cast<QPlainTextEdit*>(w))
        zurueck(pt, e, k, &QPlainTextEdit::textChanged, [](QPlainTextEdit* x) {
            // Stored as a list of lines, the inverse of the join used when the value is shown.
            return QVariant(x->toPlainText().split(QLatin1Char('\n')));
        });
    else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        if (art == QLatin1String("ItemIndex"))
            zurueck(cb, e, k, &QComboBox::currentIndexChanged, [](QComboBox* x) { return QVariant(x->currentIndex()); });
        else
            zurueck(cb, e, k, &QComboBox::currentTextChanged, [](QComboBox* x) { return QVariant(x->currentText()); });
    } else if (auto* rg = qobject_cast<RadioGruppe*>(w))
        zurueck(rg, e, k, &RadioGruppe::itemIndexChanged, [](RadioGruppe* x) { return QVariant(x->itemIndex()); });
    else if (auto* te = qobject_cast<QTimeEdit*>(w))
        zurueck(te, e, k, &QTimeEdit::timeChanged, [](QTimeEdit* x) { return QVariant(x->time()); });
    else if (auto* sb = qobject_cast<QSpinBox*>(w))
        zurueck(sb, e, k, &QSpinBox::valueChanged, [](QSpinBox* x) { return QVariant(x->value()); });
    else if (auto* ds = qobject_cast<QDoubleSpinBox*>(w))
        zurueck(ds, e, k, &QDoubleSpinBox::valueChanged, [](QDoubleSpinBox* x) { return QVariant(x->value()); });
    else if (auto* sl = qobject_cast<QAbstractSlider*>(w))
        zurueck(sl, e, k, &QAbstractSlider::valueChanged, [](QAbstractSlider* x) { return QVariant(x->value()); });
    else if (auto* ab = qobject_cast<QAbstractButton*>(w))
        zurueck(ab, e, k, &QAbstractButton::toggled, [](QAbstractButton* x) { return QVariant(x->isChecked()); });
}

} // namespace shell

/*
 * An event filter on both radios turns a plain arrow key into focus and a click on the other one.
 * Their toggled signals, whatever caused them, bring the focus policies back in line with the
 * checked radio.
 */
#include "app/qt/RouteRadioKeys.h"

#include <QKeyEvent>
#include <QRadioButton>

RouteRadioKeys::RouteRadioKeys(QRadioButton* wired, QRadioButton* wireless, QObject* parent)
    : QObject(parent), wired_(wired), wireless_(wireless)
{
    for (QRadioButton* radio : {wired_, wireless_}) {
        radio->installEventFilter(this);
        connect(radio, &QRadioButton::toggled, this, [this] { FollowCheckedRadio(); });
    }
    FollowCheckedRadio();
}

void RouteRadioKeys::FollowCheckedRadio()
{
    // With neither checked yet, the first is the group's stop.
    const bool wiredStop = wired_->isChecked() || !wireless_->isChecked();
    wired_->setFocusPolicy(wiredStop ? Qt::StrongFocus : Qt::ClickFocus);
    wireless_->setFocusPolicy(wiredStop ? Qt::ClickFocus : Qt::StrongFocus);
}

bool RouteRadioKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys can carry the keypad modifier, which is dropped here; with Shift, Ctrl or Alt
    // they are left to Qt.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: break;
    default: return false;
    }
    if (modifiers != Qt::NoModifier) return false;
    QRadioButton* other = watched == wired_ ? wireless_ : wired_;
    // The key is swallowed although nothing moves, so Qt's own arrow handling cannot take the
    // focus elsewhere.
    if (!other->isEnabled()) return true;
    other->setFocus(Qt::TabFocusReason);
    if (!other->isChecked()) other->click();
    return true;
}

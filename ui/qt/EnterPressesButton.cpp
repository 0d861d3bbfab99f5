/*
 * Makes Enter, from either the main keyboard or the keypad, click the enabled push button it is
 * installed on, but only when no other modifier is held. It works through an event filter that the
 * button itself owns.
 */
#include "EnterPressesButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace zort {

namespace {

class EnterFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Shift+Enter and the like mean something else to someone; only the plain key presses.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || !button->isEnabled())
            return false;
        // A held key clicks the button only once; its repeats are still consumed, so they go no
        // further.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void pressOnEnter(QPushButton *button)
{
    button->installEventFilter(new EnterFilter(button));
}

} // namespace zort

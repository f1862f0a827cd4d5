#pragma once

// The key handlers a list or a drop-down offers its form: the key-down handler may change the
// key or take it (set it to 0), the character handler may change the character or take it
// (set it to a null character).

#include <QChar>
#include <QKeyEvent>

#include <functional>

namespace pravel {

using KeyDownEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;
using KeyPressEvent = std::function<void(QObject* sender, QChar& key)>;

// Offers the key to the handlers that are set; true (the event accepted) when one took it.
inline bool KeyTakenByHandlers(QObject* sender, QKeyEvent* event, const KeyDownEvent& onKeyDown,
                               const KeyPressEvent& onKeyPress)
{
    if (onKeyDown) {
        int key = event->key();
        onKeyDown(sender, key, event->modifiers());
        if (key == 0) {
            event->accept();
            return true;
        }
    }
    if (onKeyPress && !event->text().isEmpty()) {
        QChar key = event->text().front();
        onKeyPress(sender, key);
        if (key.isNull()) {
            event->accept();
            return true;
        }
    }
    return false;
}

}  // namespace pravel

#pragma once

#include <QByteArray>
#include <QString>

class QLineEdit;

// Passwords and PINs once used. Only a copy that nothing else shares can be overwritten; a
// shared one is just let go (its last holder wipes it).

// Overwrites the text with zeros when no other string shares it, then empties it (an unshared
// buffer stays with the string, zeroed).
void WipeText(QString &text);
void WipeText(QByteArray &bytes);
// Empties a password field and its undo history, overwriting what was typed.
void WipeEdit(QLineEdit *edit);

// Wipes a text when the scope ends, however it ends.
class TWipeOnExit
{
public:
    explicit TWipeOnExit(QString &text, bool active = true) : m_text(text), m_active(active) {}
    ~TWipeOnExit()
    {
        if (m_active)
            WipeText(m_text);
    }
    TWipeOnExit(const TWipeOnExit &) = delete;
    TWipeOnExit &operator=(const TWipeOnExit &) = delete;

private:
    QString &m_text;
    bool m_active;
};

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

/*
 * Holds a line edit to ASCII digits within a range. The validator is a child of the edit and reads
 * the bounds from it on each check; value() and setValue() clamp as well, because text may be
 * unfinished or set by code.
 */
#include "platform/ui/NumericEdit.h"

#include <QValidator>
#include <algorithm>

namespace ui {

namespace {

class WholeNumberValidator : public QValidator
{
public:
    WholeNumberValidator(const NumericEdit *edit) : QValidator(const_cast<NumericEdit *>(edit)), m_edit(edit)
    {}

    State validate(QString &input, int &) const override
    {
        if (input.isEmpty())
            return m_edit->allowBlank() ? Acceptable : Intermediate;
        // Ten digits are enough for the largest int and keep the 64-bit conversion from
        // overflowing. A minus sign is refused too, so no negative number can be typed.
        if (input.size() > 10 || !std::all_of(input.cbegin(), input.cend(),
                                              [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            return Invalid;
        const qlonglong v = input.toLongLong();
        if (v > m_edit->maximum())
            return Invalid;
        // Too small is only unfinished: with a minimum of 10, the 1 of 15 must be let through.
        return v < m_edit->minimum() ? Intermediate : Acceptable;
    }

    void fixup(QString &input) const override
    {
        if (input.isEmpty())
            input = QString::number(std::max(0, m_edit->minimum()));
        else if (input.toLongLong() < m_edit->minimum())
            input = QString::number(m_edit->minimum());
    }

private:
    const NumericEdit *m_edit;
};

} // namespace

NumericEdit::NumericEdit(int minimum, int maximum, bool allowBlank, QWidget *parent)
    : QLineEdit(parent), m_minimum(minimum), m_maximum(maximum), m_allowBlank(allowBlank)
{
    setValidator(new WholeNumberValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
}

// Unfinished text is clamped: with a minimum of 5, a typed 3 reads as 5.
int NumericEdit::value() const
{
    return isBlank() ? 0 : int(std::clamp<qlonglong>(text().trimmed().toLongLong(), m_minimum, m_maximum));
}

void NumericEdit::setValue(int value)
{
    setText(QString::number(std::clamp(value, m_minimum, m_maximum)));
}

} // namespace ui

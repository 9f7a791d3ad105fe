#pragma once

#include <QPushButton>

namespace ui {

// A panel that acts as a button: a face in the palette's button colour (raised, or flat) with
// its caption centred, wrapped at word boundaries when it is too wide. A disabled panel has the
// one disabled look of buttons (see HoverLook.h), whatever its colours. Only a click with the left button
// inside it presses it: a panel is no default button and keys never press it, even while it has the focus. By
// default it is no tab stop, but a click or code may give it the focus (a dialog that moves the focus onto
// its save panel so that an edit being typed in is left first). Colours come from the palette (see
// setHoverLook).
class PanelButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Face
    {
        Raised,
        Flat
    };

    explicit PanelButton(const QString &text = QString(), QWidget *parent = nullptr,
                         Face face = Face::Raised);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void mouseEntered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    Face m_face;
};

} // namespace ui

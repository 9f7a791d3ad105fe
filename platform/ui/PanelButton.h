#pragma once

#include <QFrame>

class QLabel;

namespace ui {

// A raised panel that acts as a button: a click with the left button inside it emits clicked().
// It is no tab stop, but code may give it the focus (a dialog that moves the focus onto its save
// panel so that an edit being typed in is left first). Colours come from the palette (see
// setHoverLook).
class PanelButton : public QFrame
{
    Q_OBJECT

public:
    explicit PanelButton(const QString &text = QString(), QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

Q_SIGNALS:
    void clicked();
    void mouseEntered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    QLabel *m_label;
    bool m_pressed = false;
};

} // namespace ui

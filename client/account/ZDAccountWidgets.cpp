#include "client/account/ZDAccountWidgets.h"

#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"

#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 3;

// A flat panel with its caption centred, wrapped at word boundaries when it is too wide; a
// disabled one shows its caption dimmed.
class TPanelButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {text.width() + 2 * kPadX, text.height() + 2 * kPadY + 4};
    }
    QSize minimumSizeHint() const override { return {2 * kPadX + 8, fontMetrics().height() + 2 * kPadY}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        QColor ink = palette().color(QPalette::ButtonText);
        if (!isEnabled())
            ink = QColor((ink.red() + 2 * palette().color(QPalette::Button).red()) / 3,
                         (ink.green() + 2 * palette().color(QPalette::Button).green()) / 3,
                         (ink.blue() + 2 * palette().color(QPalette::Button).blue()) / 3);
        p.setPen(ink);
        const QRect area = rect().adjusted(kPadX, kPadY, -kPadX, -kPadY).translated(isDown() ? QPoint(1, 1) : QPoint());
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

} // namespace

QPushButton *NewPanelButton(QWidget *AParent, const char *AName, const QString &ACaption, bool ALitWithFocus)
{
    auto *b = new TPanelButton(ACaption, AParent);
    b->setObjectName(QString::fromLatin1(AName));
    b->setFlat(true);
    b->setFocusPolicy(ALitWithFocus ? Qt::StrongFocus : Qt::NoFocus);
    ui::setHoverLook(b, {9474192, 0xFFFFFF, 7592185, 3552822}, ALitWithFocus);
    return b;
}

void RunScreenHandler(bool &ABusy, const std::function<void()> &AHandler)
{
    if (ABusy)
        return;
    ABusy = true;
    ui::guarded(AHandler);
    ABusy = false;
}

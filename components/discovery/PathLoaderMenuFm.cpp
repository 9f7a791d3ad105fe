/*
 * Shows one button for each line of a menu text and returns the zero-based index of the line
 * picked. PathLoaderMenuDialog sets the order: the buttons are made first, then the window is
 * fitted to their number, then the dialog runs. A click stores its index and accepts the dialog;
 * an ending without acceptance gives -1.
 */
#include "components/discovery/PathLoaderMenuFm.h"

#include "components/AccessWindows.h"
#include "components/discovery/PathLoaderIntf.h"
#include "platform/ui/MessageBox.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr int kClientWidth = 330;
constexpr int kClientHeight = 141;
} // namespace

TfmPathLoaderMenu::TfmPathLoaderMenu(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPathLoaderMenu"));
    gbChoice = new QGroupBox(QStringLiteral("Выберите подключение:"), this);
    gbChoice->setObjectName(QStringLiteral("gbChoice"));
    btnDummy1 = new QPushButton(QStringLiteral("Место для кнопки 1"), gbChoice);
    btnDummy1->setObjectName(QStringLiteral("btnDummy1"));
    btnDummy1->setGeometry(16, 24, 265, 25);
    btnDummy1->hide();
    btnDummy2 = new QPushButton(QStringLiteral("Место для кнопки 2"), gbChoice);
    btnDummy2->setObjectName(QStringLiteral("btnDummy2"));
    btnDummy2->setGeometry(16, 64, 265, 25);
    btnDummy2->hide();
    setFixedSize(kClientWidth, kClientHeight);
    gbChoice->setGeometry(16, 12, kClientWidth - 32, kClientHeight - 24);
}

void TfmPathLoaderMenu::CreateChoiceButtons(const QStringList &lines)
{
    // The placeholders give 64 - 24 = 40 pixels, so the third button (i = 2) lands at y = 24 + 2 *
    // 40 = 104.
    const int step = btnDummy2->y() - btnDummy1->y();
    for (int i = 0; i < lines.size(); ++i) {
        auto *b = new QPushButton(gbChoice);
        b->setObjectName(QStringLiteral("btnChoice%1").arg(i));
        b->setGeometry(btnDummy1->x(), btnDummy1->y() + i * step, btnDummy1->width(), btnDummy1->height());
        // Push buttons in a QDialog are auto-default, so Enter could press one; with this off,
        // Enter picks no connection.
        b->setAutoDefault(false);
        // A name longer than the button ends in an ellipsis and reads in full in its hint.
        const int room = btnDummy1->width() - 16;
        const QString shown = b->fontMetrics().elidedText(lines[i], Qt::ElideRight, room);
        b->setText(shown);
        if (shown != lines[i])
            b->setToolTip(lines[i]);
        // The index is captured by value: each button keeps its own line number after the loop has
        // moved on.
        connect(b, &QPushButton::clicked, this, [this, i] { ui::guarded([&] { ChoiceButtonClick(i); }); });
        ChoiceButtons.append(b);
    }
}

void TfmPathLoaderMenu::FitToChoices()
{
    const int step = btnDummy2->y() - btnDummy1->y();
    // The starting height has room for two buttons, hence the minus 2: five lines give 141 + 40 *
    // 3 = 261, one line gives 101. The sum starts from the current height, so a second call would
    // add the difference again.
    const int height = this->height() + step * (int(ChoiceButtons.size()) - 2);
    setFixedSize(width(), height);
    gbChoice->resize(gbChoice->width(), height - 2 * gbChoice->y());
    const QRect work = GetWorkArea(this);
    const QRect frame = frameGeometry();
    // The frame may not count the title bar or the new height before the window is shown, so the
    // larger of the two sizes is centred.
    const int frameW = frame.width() > width() ? frame.width() : width();
    const int frameH = frame.height() > height ? frame.height() : height;
    move((work.left() + work.left() + work.width() - frameW) / 2,
         (work.top() + work.top() + work.height() - frameH) / 2);
}

void TfmPathLoaderMenu::keyPressEvent(QKeyEvent *e)
{
    // A choice is made with its button; only the window's close box leaves without one.
    if (e->key() == Qt::Key_Escape) {
        // QDialog would turn Escape into a reject; accepting the event here keeps it from getting
        // that far.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfmPathLoaderMenu::ChoiceButtonClick(int tag)
{
    FChoice = tag;
    accept();
}

int PathLoaderMenuDialog(const QString &Caption, const QString &Menu)
{
    TfmPathLoaderMenu fm(AccessDialogParent());
    fm.setWindowTitle(Caption);
    fm.CreateChoiceButtons(TextToLines(Menu));
    fm.FitToChoices();
    return fm.exec() == QDialog::Accepted ? fm.Choice() : -1;
}

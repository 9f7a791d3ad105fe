/*
 * Shows a small modal list of destinations and ends as soon as its drop-down closes. The combo box
 * overrides the closing of its popup to emit closeUp, the form answers that signal with accept(),
 * and the caller then reads the choice through SelectedCode(). Form2 points to the live form
 * without owning it; the unique_ptr that CreateForm() returns is the owner.
 */
#include "client/demands/DestBuy.h"

#include "platform/ui/AppState.h"

#include <QAbstractItemView>
#include <QHBoxLayout>

TForm2 *Form2 = nullptr;

void TCloseUpComboBox::hidePopup()
{
    // Read before the base call, which hides the list. hidePopup() can also run with no list open,
    // and closeUp must not be emitted then.
    const bool open = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (open)
        Q_EMIT closeUp();
}

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Место назначения"));
    // No border icons; placed by its caller.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(373, 35);
    cbDestBuy = new TCloseUpComboBox(this);
    cbDestBuy->setObjectName(QStringLiteral("cbDestBuy"));
    cbDestBuy->setEditable(false);
    cbDestBuy->setFrame(false);
    cbDestBuy->setFixedWidth(360);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(cbDestBuy);
    layout->addStretch(1);
    connect(cbDestBuy, &TCloseUpComboBox::closeUp, this, &TForm2::cbDemandFilterThirdPropertiesCloseUp);
}

TForm2::~TForm2()
{
    // A list closing while the form goes closes nothing.
    disconnect(cbDestBuy, nullptr, this, nullptr);
    if (Form2 == this)
        Form2 = nullptr;
}

std::unique_ptr<TForm2> TForm2::CreateForm(QWidget *parent)
{
    if (!ui::AppState::showMainForm())
        return nullptr;
    auto form = std::make_unique<TForm2>(parent);
    Form2 = form.get();
    return form;
}

std::optional<int> TForm2::SelectedCode() const
{
    const int i = cbDestBuy->currentIndex();
    if (i < 0)
        return std::nullopt;
    // toInt() alone gives 0 for data that is not a number; the flag keeps that case apart from a
    // real code 0.
    bool ok = false;
    const int code = cbDestBuy->itemData(i).toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

void TForm2::cbDemandFilterThirdPropertiesCloseUp()
{
    accept();
}

/*
 * Runs the login dialog and returns a session key with three identifiers. ClientLoginDialog checks
 * its inputs, fills the form's settings and executes it. Once shown, the form reads the
 * certificates on one worker; the login button starts another for the chosen way in. That worker
 * asks the form for its inputs and ends in SendLoginData, which accepts the dialog, or
 * SendLoginError, which leaves it open for a new try. FLoginMode, FIsLoginInProcess and
 * FCertificatesList decide what is enabled, and FIsInEditMode silences the input check while code
 * changes the fields.
 */
#include "components/login/ClientLoginFm.h"

#include "components/AccessWindows.h"
#include "components/AccessWorker.h"
#include "components/login/CertificateListThread.h"
#include "components/login/ClientLoginThread.h"
#include "components/login/ClientLoginThreadDS.h"
#include "components/login/ClientLoginThreadIDCard.h"
#include "components/login/SecretText.h"
#include "platform/sys/Exception.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kSilver(192, 192, 192);
const QColor kMaroon(128, 0, 0);
// This line and the two below stand in the combo box as ordinary items when there are no
// certificates to show. FCertificatesList is empty at those times, so SelectedContainer never
// takes one of them for a certificate.
const QString SWaitCertificates = QStringLiteral("Подождите, мы выбираем подходящие сертификаты...");
const QString SNoCertificates =
    QStringLiteral("Запустите криптосервис или вставьте НКИ в USB-порт компьютера --> Обновить ");
const QString SCertificatesError = QStringLiteral("При поиске сертификатов возникла ошибка :(");

// A child widget shows its parent's background until auto-fill is on, so setting the palette
// colour alone would change nothing on the panels.
void setBackground(QWidget *w, QRgb rgb)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(rgb));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The colour an edit (or the certificate list) is filled with.
void setFill(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    // A combo box is commonly drawn with the Button colour where an edit uses Base; setting both
    // lets one function serve the two kinds of widget.
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
}

// The colour holds for the disabled state too, so a caption keeps it while its panel is locked
// during a login attempt.
void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    w->setPalette(p);
}

// A card reader with a card in its slot; the disabled picture is its greyed form.
QPixmap paintCardReader()
{
    QPixmap pm(56, 56);
    // A new pixmap has undefined contents, so it has to be cleared before anything is painted on
    // it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // the card, half inserted
    p.setPen(QPen(QColor(40, 70, 120), 1));
    p.setBrush(QColor(110, 160, 220));
    p.drawRoundedRect(QRectF(14, 4, 28, 30), 3, 3);
    p.setBrush(QColor(220, 180, 60));
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.drawRoundedRect(QRectF(19, 10, 9, 7), 1.5, 1.5);
    // the reader
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(70, 70, 75));
    // Painted after the card so that it covers the card's lower end: the card spans y 4 to 34 and
    // the reader starts at 24, which hides 10 units and makes the card look inserted.
    p.drawRoundedRect(QRectF(6, 24, 44, 26), 5, 5);
    p.setBrush(QColor(20, 20, 20));
    p.drawRect(QRectF(12, 26, 32, 3));
    p.setBrush(QColor(60, 200, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(40, 41, 5, 5));
    return pm;
}

// Certificate names are long: each item is wrapped to the list's width and centred.
class WrappingItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Measures the wrapped text so that each row is as tall as its own name needs. The measuring
    // width is 4 less than the row because paint leaves 2 pixels free on both sides; if the two
    // differed, a line could wrap in painting that was not counted here.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option's rectangle may be empty while the view is still asking for sizes, so the
        // viewport's width is used when it is larger.
        const int width = std::max(option.rect.width(), view() ? view()->viewport()->width() : 0);
        // The height of 100000 is a bound that names don't reach, and the floor of 10 keeps the
        // wrapping width positive before the list has a size. For a 300-pixel row the text is
        // wrapped at 296; two lines of 13 pixels then give a row of 26 + 5 = 31.
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, std::max(width - 4, 10), 100000),
                                                           Qt::TextWordWrap | Qt::AlignCenter,
                                                           index.data(Qt::DisplayRole).toString());
        return {width, text.height() + 5};
    }

    // Draws the whole row itself without calling the base class, so background, selection and text
    // are what appears; an icon or a check mark given to an item would not be drawn.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::TextWordWrap | Qt::AlignCenter,
                          index.data(Qt::DisplayRole).toString());
    }

private:
    // The view is found through the parent, so the delegate must be created with its view as
    // parent. With another parent the cast gives null and sizeHint falls back on the option's
    // width alone.
    QAbstractItemView *view() const { return qobject_cast<QAbstractItemView *>(parent()); }
};

// The chosen line is wrapped and centred like the items, so that a long certificate name or the
// advice shown in place of the list can be read whole.
class CertificateComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Both hints grow by one text line, so that the layout reserves room for a wrapped name and
    // cannot shrink the box back to a single line.
    QSize sizeHint() const override { return withSecondLine(QComboBox::sizeHint()); }
    QSize minimumSizeHint() const override { return withSecondLine(QComboBox::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // The text is taken out of the option before the style draws the box, so that no one-line
        // version can appear under the wrapped one painted below.
        const QString text = opt.currentText;
        opt.currentText.clear();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        // The style is asked for the edit field's place, which keeps the text clear of the
        // drop-down arrow in whatever style is in use.
        const QRect field =
            style()
                ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this)
                .adjusted(2, 0, -2, 0);
        // The colour group is chosen by hand because this text is painted directly, not by the
        // style, which would otherwise grey it when the box is disabled.
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(field, Qt::TextWordWrap | Qt::AlignCenter, text);
    }

private:
    QSize withSecondLine(QSize s) const { return {s.width(), s.height() + fontMetrics().lineSpacing()}; }
};

// Makes the caption button of one way in. Each of these buttons sits in a panel of its own, and Qt
// makes radio buttons exclude one another only under the same parent, so SetLoginMode has to
// uncheck the others itself.
QRadioButton *modeButton(const QString &text, QWidget *parent, const char *name)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QLatin1String(name));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    setTextColour(b, kMaroon);
    return b;
}

QLabel *label(const QString &text, QWidget *parent, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TfmClientLogin::TfmClientLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmClientLogin"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Set before the children are made and measured: they inherit the font, and the size taken at
    // the end depends on it.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Must come before the panel colours and the size below, as it creates the panels and the
    // layout that they use.
    BuildForm();
    setBackground(PanelLoginByPassword, qRgb(248, 236, 215));
    setBackground(PanelLoginByEDS, qRgb(192, 220, 192));
    setBackground(PanelLoginByIDCard, qRgb(192, 220, 192));
    // The layout's own wish wins where it is larger than 408 x 384: a hint of 390 x 420 gives a
    // window of 408 x 420.
    setFixedSize(sizeHint().expandedTo(QSize(408, 384)));
}

TfmClientLogin::~TfmClientLogin()
{
    // No callback of a running attempt or list may reach a dialog that is gone.
    FLoginThread.terminate();
    FCertificateListThread.terminate();
}

// Creates the widgets panel by panel, then the layouts, and connects the signals last, because the
// slots reach into several panels and need all of those widgets to exist.
void TfmClientLogin::BuildForm()
{
    // Signature.
    PanelLoginByEDS = new QFrame(this);
    PanelLoginByEDS->setObjectName(QStringLiteral("PanelLoginByEDS"));
    RadioButtonLoginByEDS = modeButton(QStringLiteral("Вход с использованием средств ЭЦП (рекомендовано)"),
                                       PanelLoginByEDS, "RadioButtonLoginByEDS");
    LabelLoginByEDSCertificateID = label(QStringLiteral("Выберите сертификат из списка:"), PanelLoginByEDS,
                                         "LabelLoginByEDSCertificateID");
    ComboBoxLoginByEDSCertificateID = new CertificateComboBox(PanelLoginByEDS);
    ComboBoxLoginByEDSCertificateID->setObjectName(QStringLiteral("ComboBoxLoginByEDSCertificateID"));
    ComboBoxLoginByEDSCertificateID->setMaxVisibleItems(20);
    // The width follows a fixed count of characters instead of the longest item; otherwise a long
    // certificate name would ask for more room than the fixed window has.
    ComboBoxLoginByEDSCertificateID->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxLoginByEDSCertificateID->setMinimumContentsLength(20);
    // The view as parent does two jobs: it deletes the delegate along with the list, which
    // setItemDelegate alone would not do, and it lets the delegate find the width to wrap to.
    ComboBoxLoginByEDSCertificateID->view()->setItemDelegate(
        new WrappingItemDelegate(ComboBoxLoginByEDSCertificateID->view()));
    ComboBoxLoginByEDSCertificateID->view()->setTextElideMode(Qt::ElideNone);
    ButtonRefreshCertificateList = new QToolButton(PanelLoginByEDS);
    ButtonRefreshCertificateList->setObjectName(QStringLiteral("ButtonRefreshCertificateList"));
    ButtonRefreshCertificateList->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ButtonRefreshCertificateList->setToolTip(QStringLiteral("Обновить список сертификатов"));
    LabelLoginByEDSCertificatePassword = label(QStringLiteral("Пароль доступа к личному ключу:"),
                                               PanelLoginByEDS, "LabelLoginByEDSCertificatePassword");
    EditLoginByEDSCertificatePassword = new QLineEdit(PanelLoginByEDS);
    EditLoginByEDSCertificatePassword->setObjectName(QStringLiteral("EditLoginByEDSCertificatePassword"));
    EditLoginByEDSCertificatePassword->setEchoMode(QLineEdit::Password);
    for (QWidget *w : {static_cast<QWidget *>(LabelLoginByEDSCertificatePassword),
                       static_cast<QWidget *>(EditLoginByEDSCertificatePassword)}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true); // the panels keep their places when it comes and goes
        w->setSizePolicy(sp);
        w->hide();
    }
    {
        auto *list = new QHBoxLayout;
        list->addWidget(ComboBoxLoginByEDSCertificateID, 1);
        list->addWidget(ButtonRefreshCertificateList);
        auto *v = new QVBoxLayout(PanelLoginByEDS);
        v->addWidget(RadioButtonLoginByEDS);
        auto *inner = new QVBoxLayout;
        inner->setContentsMargins(20, 0, 0, 0);
        inner->addWidget(LabelLoginByEDSCertificateID);
        inner->addLayout(list);
        inner->addWidget(LabelLoginByEDSCertificatePassword);
        inner->addWidget(EditLoginByEDSCertificatePassword);
        v->addLayout(inner);
    }

    // ID card.
    PanelLoginByIDCard = new QFrame(this);
    PanelLoginByIDCard->setObjectName(QStringLiteral("PanelLoginByIDCard"));
    RadioButtonLoginByIDCard = modeButton(QStringLiteral("Вход по ЭЦП ID-карты (рекомендовано)"),
                                          PanelLoginByIDCard, "RadioButtonLoginByIDCard");
    const QPixmap reader = paintCardReader();
    // The live and the greyed picture are two labels in the same column; CorrectInterface shows
    // one and hides the other, so the mode change needs no repainting of the picture.
    ImageCardReader = label({}, PanelLoginByIDCard, "ImageCardReader");
    ImageCardReader->setPixmap(reader);
    ImageCardReaderDisabled = label({}, PanelLoginByIDCard, "ImageCardReaderDisabled");
    ImageCardReaderDisabled->setPixmap(QIcon(reader).pixmap(reader.size(), QIcon::Disabled));
    ImageCardReader->hide();
    LabelLoginByIDCardHeader =
        label(QStringLiteral("Убедитесь, что:"), PanelLoginByIDCard, "LabelLoginByIDCardHeader");
    QFont bold = LabelLoginByIDCardHeader->font();
    bold.setBold(true);
    LabelLoginByIDCardHeader->setFont(bold);
    LabelLoginByIDCardUL1 = label(QStringLiteral("- считывающее устройство подключено;"), PanelLoginByIDCard,
                                  "LabelLoginByIDCardUL1");
    LabelLoginByIDCardUL2 = label(QStringLiteral("- ID-карта вставлена или находится рядом со считывателем"),
                                  PanelLoginByIDCard, "LabelLoginByIDCardUL2");
    LabelLoginByIDCardUL2->setWordWrap(true);
    LabelLoginByIDCardUL2Desc =
        label(QStringLiteral("   (при поддержке бесконтактного способа обмена информацией)"),
              PanelLoginByIDCard, "LabelLoginByIDCardUL2Desc");
    QFont italic = LabelLoginByIDCardUL2Desc->font();
    italic.setItalic(true);
    LabelLoginByIDCardUL2Desc->setFont(italic);
    LabelLoginByIDCardUL2Desc->setWordWrap(true);
    {
        auto *pictures = new QVBoxLayout;
        pictures->addWidget(ImageCardReader);
        pictures->addWidget(ImageCardReaderDisabled);
        pictures->addStretch(1);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(LabelLoginByIDCardHeader);
        texts->addWidget(LabelLoginByIDCardUL1);
        texts->addWidget(LabelLoginByIDCardUL2);
        texts->addWidget(LabelLoginByIDCardUL2Desc);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(20, 0, 0, 0);
        row->addLayout(pictures);
        row->addLayout(texts, 1);
        auto *v = new QVBoxLayout(PanelLoginByIDCard);
        v->addWidget(RadioButtonLoginByIDCard);
        v->addLayout(row);
    }

    // User name and password.
    PanelLoginByPassword = new QFrame(this);
    PanelLoginByPassword->setObjectName(QStringLiteral("PanelLoginByPassword"));
    RadioButtonLoginByPassword = modeButton(QStringLiteral("Вход по логину и паролю (устаревший метод)"),
                                            PanelLoginByPassword, "RadioButtonLoginByPassword");
    LabelLoginByPasswordUserName =
        label(QStringLiteral("Имя пользователя:"), PanelLoginByPassword, "LabelLoginByPasswordUserName");
    EditLoginByPasswordUserName = new QLineEdit(PanelLoginByPassword);
    EditLoginByPasswordUserName->setObjectName(QStringLiteral("EditLoginByPasswordUserName"));
    LabelLoginByPasswordUserPassword =
        label(QStringLiteral("Пароль:"), PanelLoginByPassword, "LabelLoginByPasswordUserPassword");
    EditLoginByPasswordUserPassword = new QLineEdit(PanelLoginByPassword);
    EditLoginByPasswordUserPassword->setObjectName(QStringLiteral("EditLoginByPasswordUserPassword"));
    EditLoginByPasswordUserPassword->setEchoMode(QLineEdit::Password);
    LabelLoginByPasswordUserName->setBuddy(EditLoginByPasswordUserName);
    LabelLoginByPasswordUserPassword->setBuddy(EditLoginByPasswordUserPassword);
    {
        auto *grid = new QGridLayout;
        grid->setContentsMargins(20, 0, 0, 0);
        grid->addWidget(LabelLoginByPasswordUserName, 0, 0);
        grid->addWidget(EditLoginByPasswordUserName, 0, 1);
        grid->addWidget(LabelLoginByPasswordUserPassword, 1, 0);
        grid->addWidget(EditLoginByPasswordUserPassword, 1, 1);
        auto *v = new QVBoxLayout(PanelLoginByPassword);
        v->addWidget(RadioButtonLoginByPassword);
        v->addLayout(grid);
    }

    // Decision.
    PanelDecision = new QFrame(this);
    PanelDecision->setObjectName(QStringLiteral("PanelDecision"));
    ButtonLogin = new QPushButton(QStringLiteral("Войти в торговую систему"), PanelDecision);
    ButtonLogin->setObjectName(QStringLiteral("ButtonLogin"));
    ButtonLogin->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // As the default button it answers Enter from the input fields, but only once
    // CheckIsEnoughDataToLogin has enabled it.
    ButtonLogin->setDefault(true);
    ButtonLogin->setEnabled(false);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), PanelDecision);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Without auto-default the cancel button does not take over Enter when it has the focus; the
    // key still goes to the login button.
    ButtonCancel->setAutoDefault(false);
    {
        auto *h = new QHBoxLayout(PanelDecision);
        h->addStretch(1);
        h->addWidget(ButtonLogin);
        h->addWidget(ButtonCancel);
    }

    auto *all = new QVBoxLayout(this);
    all->setSpacing(4);
    all->addWidget(PanelLoginByEDS);
    all->addWidget(PanelLoginByIDCard);
    all->addWidget(PanelLoginByPassword);
    // The stretch takes the spare height of the fixed window, which keeps the panels together at
    // the top and the buttons at the bottom.
    all->addStretch(1);
    all->addWidget(PanelDecision);

    // The clicked signal comes from the user and not from setChecked, so SetLoginMode can set the
    // three buttons without being called again by them.
    connect(RadioButtonLoginByEDS, &QRadioButton::clicked, this,
            [this] { ui::guarded([this] { RadioButtonLoginByEDSClick(); }); });
    connect(RadioButtonLoginByIDCard, &QRadioButton::clicked, this,
            [this] { ui::guarded([this] { RadioButtonLoginByIDCardClick(); }); });
    connect(RadioButtonLoginByPassword, &QRadioButton::clicked, this,
            [this] { ui::guarded([this] { RadioButtonLoginByPasswordClick(); }); });
    // The activated signal is sent for a user's choice only. Code that changes the index or the
    // items must therefore call ComboBoxLoginByEDSCertificateIDChange itself, as the refresh and
    // the list callbacks do.
    connect(ComboBoxLoginByEDSCertificateID, &QComboBox::activated, this,
            [this] { ui::guarded([this] { ComboBoxLoginByEDSCertificateIDChange(); }); });
    connect(ButtonRefreshCertificateList, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { RefreshCertificatesList(); }); });
    // Unlike the signals above, textChanged also fires when code clears a field; FIsInEditMode
    // keeps those changes from being judged halfway.
    for (QLineEdit *e :
         {EditLoginByPasswordUserName, EditLoginByPasswordUserPassword, EditLoginByEDSCertificatePassword})
        connect(e, &QLineEdit::textChanged, this,
                [this] { ui::guarded([this] { CheckIsEnoughDataToLogin(); }); });
    connect(ButtonLogin, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { ButtonLoginClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TfmClientLogin::reject);
}

void TfmClientLogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A window can receive more than one show event, and only the first may start the form.
    if (!FActivated) {
        FActivated = true;
        // Once the window is up, so that the waiting line of the certificate list shows.
        QTimer::singleShot(0, this, [this] { ui::guarded([this] { FormActivate(); }); });
    }
}

void TfmClientLogin::FormActivate()
{
    if (FLoginMode != lmUndefined)
        return;
    // Lets the window paint before the work starts. User input is held back, so no click can
    // change the mode in the middle of this method.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The signature is the way in that the form starts with. Checking the button sends no clicked
    // signal, so the mode is set by hand and CorrectInterface is called to match.
    FLoginMode = lmEDS;
    RadioButtonLoginByEDS->setChecked(true);
    CorrectInterface();
    RefreshCertificatesList();
}

void TfmClientLogin::RadioButtonLoginByEDSClick()
{
    SetLoginMode(lmEDS);
}

void TfmClientLogin::RadioButtonLoginByIDCardClick()
{
    SetLoginMode(lmIDCard);
}

void TfmClientLogin::RadioButtonLoginByPasswordClick()
{
    SetLoginMode(lmPassword);
}

// Switches the way in and empties the inputs of all of them. A click on the mode already active
// returns at once and so keeps what has been typed.
void TfmClientLogin::SetLoginMode(TLoginMode mode)
{
    if (FLoginMode == mode)
        return;
    RadioButtonLoginByEDS->setChecked(mode == lmEDS);
    RadioButtonLoginByIDCard->setChecked(mode == lmIDCard);
    RadioButtonLoginByPassword->setChecked(mode == lmPassword);
    FLoginMode = mode;
    FIsInEditMode = true; // a switch starts the new way in from empty inputs
    CorrectInterface();
}

// Brings the widgets into line with FLoginMode and the certificate list: first what is enabled,
// then the clearing if a switch asked for it, then the login button, and last the colours,
// pictures and frames.
void TfmClientLogin::CorrectInterface()
{
    const bool password = FLoginMode == lmPassword;
    const bool eds = FLoginMode == lmEDS;
    const bool card = FLoginMode == lmIDCard;
    EditLoginByPasswordUserName->setEnabled(password);
    EditLoginByPasswordUserPassword->setEnabled(password);
    EditLoginByEDSCertificatePassword->setEnabled(eds);
    ButtonRefreshCertificateList->setEnabled(eds);
    // Without a certificate to choose the list stays disabled, whatever the mode.
    ComboBoxLoginByEDSCertificateID->setEnabled(eds && !FCertificatesList.empty());

    // Here the flag also works as a request to clear. It stays set while the fields are emptied,
    // so each textChanged returns early and the login button is not recalculated from half-cleared
    // inputs.
    if (FIsInEditMode) {
        EditLoginByPasswordUserName->clear();
        WipeEdit(EditLoginByPasswordUserPassword);
        // Only a certificate is unselected; an advice line in place of the list stays.
        if (!FCertificatesList.empty())
            ComboBoxLoginByEDSCertificateID->setCurrentIndex(-1);
        // Setting the index from code sends no activated signal, so the password field is hidden
        // through this direct call. It restores the flag it found, which leaves the flag set until
        // the next line.
        ComboBoxLoginByEDSCertificateIDChange();
        FIsInEditMode = false;
    }
    // Has to follow the reset of the flag: while it is set the check returns without touching the
    // button.
    CheckIsEnoughDataToLogin();

    // Taken from the dialog's own palette, since the fields' palettes may still hold the silver of
    // an earlier mode.
    const QColor window = palette().color(QPalette::Base);
    setFill(EditLoginByPasswordUserName, password ? window : kSilver);
    setFill(EditLoginByPasswordUserPassword, password ? window : kSilver);
    setFill(ComboBoxLoginByEDSCertificateID, eds ? window : kSilver);
    setFill(EditLoginByEDSCertificatePassword, eds ? window : kSilver);
    const QColor cardText = card ? palette().color(QPalette::WindowText) : kSilver;
    for (QLabel *l :
         {LabelLoginByIDCardHeader, LabelLoginByIDCardUL1, LabelLoginByIDCardUL2, LabelLoginByIDCardUL2Desc})
        setTextColour(l, cardText);
    ImageCardReader->setVisible(card);
    ImageCardReaderDisabled->setVisible(!card);
    for (QFrame *panel : {PanelLoginByPassword, PanelLoginByEDS, PanelLoginByIDCard}) {
        const bool active = (panel == PanelLoginByPassword && password) ||
                            (panel == PanelLoginByEDS && eds) || (panel == PanelLoginByIDCard && card);
        panel->setFrameStyle(active ? QFrame::StyledPanel | QFrame::Raised : QFrame::NoFrame);
    }
    if (password)
        EditLoginByPasswordUserName->setFocus();
}

// Enables the login button when the active way in has what it needs. During a running attempt the
// answer is no for each mode, so a late change of an input cannot open a second attempt.
void TfmClientLogin::CheckIsEnoughDataToLogin()
{
    if (FIsInEditMode)
        return;
    bool enough = false;
    switch (FLoginMode) {
    case lmPassword:
        // Trimmed in the same way as the values are read for the login, so a field with nothing
        // but blanks counts as empty.
        enough = !FIsLoginInProcess && !EditLoginByPasswordUserName->text().trimmed().isEmpty() &&
                 !EditLoginByPasswordUserPassword->text().trimmed().isEmpty();
        break;
    case lmEDS:
        // A certificate that asks for no password is enough alone. isHidden tells whether the
        // password field itself was hidden; isVisible would also be false while the dialog is not
        // on screen.
        enough = !FIsLoginInProcess && SelectedContainer() &&
                 (EditLoginByEDSCertificatePassword->isHidden() ||
                  !EditLoginByEDSCertificatePassword->text().trimmed().isEmpty());
        break;
    case lmIDCard:
        // Never a second attempt beside a running one.
        enough = !FIsLoginInProcess;
        break;
    case lmUndefined:
        break;
    }
    ButtonLogin->setEnabled(enough);
}

void TfmClientLogin::ClearCertificatesList()
{
    FCertificatesList.clear();
}

// Starts a new reading of the certificates and shows a waiting line until SendCertificateList or
// SendCertificateListError replaces it.
void TfmClientLogin::RefreshCertificatesList()
{
    QComboBox *list = ComboBoxLoginByEDSCertificateID;
    // A list still being read is given up: only the newest one fills the dialog.
    FCertificateListThread.terminate();
    // Emptied before the waiting line goes in at index 0; with the old list still there, that line
    // would count as its first certificate.
    ClearCertificatesList();
    // Covers the wiping of the password and the change of items; without it the login button could
    // be judged from a half-changed form.
    FIsInEditMode = true;
    WipeEdit(EditLoginByEDSCertificatePassword);
    list->clear();
    list->addItem(SWaitCertificates);
    list->setCurrentIndex(0);
    list->setEnabled(false);
    FIsInEditMode = false;
    // With no certificate left this hides the password field and disables the signature login
    // until the new list arrives.
    ComboBoxLoginByEDSCertificateIDChange();
    // Read off the main thread: the dialog paints at once and the other ways in stay usable
    // while a signing service takes its time.
    FCertificateListThread = zd::startWorker<TCertificateListThread>(
        [this](TContainerList &found) { SendCertificateList(found); },
        [this](const std::exception &e) { SendCertificateListError(e); });
}

// Takes over the list that was found and offers it. The entries are moved out of the worker's
// list, so the worker must not use them afterwards.
void TfmClientLogin::SendCertificateList(TContainerList &CertificatesList)
{
    FCertificateListThread = {};
    QComboBox *list = ComboBoxLoginByEDSCertificateID;
    FCertificatesList = std::move(CertificatesList);
    FIsInEditMode = true;
    list->clear();
    // Items go in the order of FCertificatesList, which lets SelectedContainer use the combo box
    // index as the index of the certificate. Sorting or filtering one of the two alone would pick
    // the wrong one.
    for (const std::shared_ptr<TContainerInfo> &c : FCertificatesList)
        list->addItem(c->ContainerName);
    FIsInEditMode = false;
    if (!FCertificatesList.empty()) {
        // A list can arrive after the trader has gone to another way in; it is filled all the same
        // but stays disabled until the signature is chosen again.
        list->setEnabled(FLoginMode == lmEDS);
        // A single certificate is chosen at once. With two or more the index goes to -1, undoing
        // the choice Qt makes when the first item is added, so that the trader has to pick.
        list->setCurrentIndex(FCertificatesList.size() == 1 ? 0 : -1);
        ComboBoxLoginByEDSCertificateIDChange();
    } else {
        // The advice takes the place of the list as a disabled item; the list's emptiness, not
        // this text, is what keeps the login button off.
        list->addItem(SNoCertificates);
        list->setCurrentIndex(0);
        list->setEnabled(false);
        ComboBoxLoginByEDSCertificateIDChange();
        // Only when the trader is still at the signature: never pull the focus out of another way in.
        if (FLoginMode == lmEDS)
            ButtonRefreshCertificateList->setFocus();
    }
}

// The failure is reported by a line in the list and not by a message box, since the other ways in
// still work. The exception's own text is not shown.
void TfmClientLogin::SendCertificateListError(const std::exception &)
{
    FCertificateListThread = {};
    QComboBox *list = ComboBoxLoginByEDSCertificateID;
    FCertificatesList.clear();
    FIsInEditMode = true;
    list->clear();
    list->addItem(SCertificatesError);
    list->setCurrentIndex(0);
    list->setEnabled(false);
    FIsInEditMode = false;
    ComboBoxLoginByEDSCertificateIDChange();
}

// Returns the certificate at the chosen index, or null when there is none: with the waiting line
// shown the index is 0 and the list size 0, so 0 >= 0 gives null. Sharing ownership keeps a
// certificate alive for a login worker even if the list is refreshed meanwhile.
std::shared_ptr<const TContainerInfo> TfmClientLogin::SelectedContainer() const
{
    const int i = ComboBoxLoginByEDSCertificateID->currentIndex();
    if (i < 0 || i >= int(FCertificatesList.size()))
        return nullptr;
    return FCertificatesList[size_t(i)];
}

// Shows or hides the key's password field for the current certificate, then judges the login
// button. Call it after each change of the list or its index made by code.
void TfmClientLogin::ComboBoxLoginByEDSCertificateIDChange()
{
    // The earlier value is restored at the end because CorrectInterface calls this with the flag
    // already set. In that case the check on the last line returns early and the caller makes its
    // own; after a user's choice the flag was clear and the check runs.
    const bool wasInEditMode = FIsInEditMode;
    FIsInEditMode = true;
    const std::shared_ptr<const TContainerInfo> c = SelectedContainer();
    // Only a certificate of the local signing service asks for the key's password here.
    const bool asks = c && c->ProviderType == std::uint32_t(kCryptoServiceProviderType);
    LabelLoginByEDSCertificatePassword->setVisible(asks);
    EditLoginByEDSCertificatePassword->setVisible(asks);
    LabelLoginByEDSCertificatePassword->setEnabled(asks);
    // A password typed for one certificate is wiped as soon as the choice moves to one that does
    // not ask, so a hidden field holds no text. The focus moves here only in signature mode, to
    // leave another way in undisturbed.
    EditLoginByEDSCertificatePassword->setEnabled(asks && FLoginMode == lmEDS);
    if (!asks)
        WipeEdit(EditLoginByEDSCertificatePassword);
    else if (FLoginMode == lmEDS)
        EditLoginByEDSCertificatePassword->setFocus();
    FIsInEditMode = wasInEditMode;
    CheckIsEnoughDataToLogin();
}

void TfmClientLogin::SetLoginInProcess(bool running)
{
    // Set before anything else, as CheckIsEnoughDataToLogin reads it to decide on the button.
    FIsLoginInProcess = running;
    // Disabling a panel locks its children without changing their own enabled settings, so after
    // the attempt the fields return to the state that CorrectInterface gave them. The cancel
    // button lies outside these panels and stays usable.
    PanelLoginByEDS->setEnabled(!running);
    PanelLoginByPassword->setEnabled(!running);
    // The ID-card panel stays readable, but its way in cannot be chosen while an attempt runs.
    RadioButtonLoginByIDCard->setEnabled(!running);
    if (running)
        ButtonLogin->setEnabled(false);
    else
        CheckIsEnoughDataToLogin();
}

// Starts one login attempt for the current mode and returns without waiting; the result comes
// later through one of the two callbacks.
void TfmClientLogin::ButtonLoginClick()
{
    if (FIsLoginInProcess || FLoginMode == lmUndefined)
        return;
    // Locks the form before the worker exists, so that no second click can start another attempt
    // beside it.
    SetLoginInProcess(true);
    FSessionKey.clear();
    FTraderID = 0;
    FFirmID = 0;
    FRole = 0;

    // Both callbacks are shared by the three kinds of worker and hold a bare pointer to this
    // dialog; that is why the destructor and reject terminate a running attempt.
    const TSendDataToLoginComponenent sendData = [this](const QString &key, std::int32_t trader,
                                                        std::int32_t firm, std::int32_t role) {
        SendLoginData(key, trader, firm, role);
    };
    const TSendErrorToLoginComponent sendError = [this](const std::exception &e, int code) {
        SendLoginError(e, code);
    };
    // The workers receive a getter instead of values: the inputs are read from the form when the
    // worker asks for them, and the getters wipe the password fields at that moment.
    switch (FLoginMode) {
    case lmPassword:
        FLoginThread = zd::startWorker<TClienLoginThread>(
            [this](QString &a, QString &b, QString &c, QString &d, QString &e, soap::TransportSettings &t) {
                GetPasswordLoginData(a, b, c, d, e, t);
            },
            sendData, sendError);
        break;
    case lmEDS:
        FLoginThread = zd::startWorker<TClienLoginThreadDS>(
            [this](std::shared_ptr<const TContainerInfo> &a, QString &b, QString &c, QString &d, QString &e,
                   soap::TransportSettings &t) { GetDSLoginData(a, b, c, d, e, t); },
            sendData, sendError);
        break;
    case lmIDCard:
        FLoginThread = zd::startWorker<TClienLoginThreadIDCard>(
            [this](QString &a, QString &b, QString &c, soap::TransportSettings &t) {
                GetIDCardLoginData(a, b, c, t);
            },
            sendData, sendError);
        break;
    case lmUndefined:
        break;
    }
}

// Hands over the trimmed name and password. The name stays in its field, so after a failure only
// the password has to be typed again.
void TfmClientLogin::GetPasswordLoginData(QString &Login, QString &Password, QString &SoftwareID,
                                          QString &Version, QString &LoginURL,
                                          soap::TransportSettings &Transport)
{
    Login = EditLoginByPasswordUserName->text().trimmed();
    Password = EditLoginByPasswordUserPassword->text().trimmed();
    // The worker holds the password now; the field keeps no copy of it.
    WipeEdit(EditLoginByPasswordUserPassword);
    // The remaining four values are the same for each way in, so this getter and the signature's
    // one share the ID card's, which needs nothing else.
    GetIDCardLoginData(SoftwareID, Version, LoginURL, Transport);
}

void TfmClientLogin::GetDSLoginData(std::shared_ptr<const TContainerInfo> &ContainerInfo, QString &Password,
                                    QString &SoftwareID, QString &Version, QString &LoginURL,
                                    soap::TransportSettings &Transport)
{
    // The certificate is the one chosen now; the list is locked during the attempt, so it is the
    // same one that the login button was enabled for.
    ContainerInfo = SelectedContainer();
    // Empty for a certificate that does not ask for a password, because its hidden field was wiped
    // when it was chosen.
    Password = EditLoginByEDSCertificatePassword->text().trimmed();
    WipeEdit(EditLoginByEDSCertificatePassword);
    GetIDCardLoginData(SoftwareID, Version, LoginURL, Transport);
}

void TfmClientLogin::GetIDCardLoginData(QString &SoftwareID, QString &Version, QString &LoginURL,
                                        soap::TransportSettings &Transport)
{
    SoftwareID = FSoftwareID;
    Version = FVersion;
    LoginURL = FLoginURL;
    Transport = FTransport;
}

// Ends a successful attempt: unlocks the form, keeps the results and closes the dialog.
void TfmClientLogin::SendLoginData(const QString &SessionKey, std::int32_t TraderID, std::int32_t FirmID,
                                   std::int32_t Role)
{
    SetLoginInProcess(false);
    FLoginThread = {};
    FCertificateListThread = {};
    // Stored before accept, since ClientLoginDialog reads these members as soon as exec returns.
    FSessionKey = SessionKey;
    FTraderID = TraderID;
    FFirmID = FirmID;
    FRole = Role;
    accept();
}

void TfmClientLogin::SendLoginError(const std::exception &ErrorObject, int ErrorCode)
{
    // Comes first because a disabled widget cannot take the focus that is set further down.
    SetLoginInProcess(false);
    FLoginThread = {};
    // The code and the exception's message together make the text shown to the trader.
    const QString text = AccessErrorText(ErrorCode, zd::messageOf(ErrorObject));
    // A refused password is cleared and its field gets the focus for another try. The ID card and
    // a certificate without a password field have nothing to retype, so both branches pass them
    // by.
    if (FLoginMode == lmPassword) {
        WipeEdit(EditLoginByPasswordUserPassword);
        EditLoginByPasswordUserPassword->setFocus();
    } else if (FLoginMode == lmEDS && !EditLoginByEDSCertificatePassword->isHidden()) {
        WipeEdit(EditLoginByEDSCertificatePassword);
        EditLoginByEDSCertificatePassword->setFocus();
    }
    // Shown last, when the form behind the message is already unlocked. The dialog stays open, so
    // the trader can try again or choose another way in.
    ui::showMessage(text, windowTitle(), ui::Icon::None, ui::Buttons::Ok, ui::Answer::None, this);
}

// The cancel button, Escape and the window's close box all end here, so an attempt still running
// is abandoned whichever way the dialog is closed.
void TfmClientLogin::reject()
{
    // A list still being read ends by itself; the closed dialog takes no more of it.
    FCertificateListThread = {};
    if (FIsLoginInProcess) {
        // Abandoned, not stopped: the worker ends by itself and its callbacks no longer come here.
        FLoginThread.terminate();
        FLoginThread = {};
        // Clears the running state only after the worker is cut off, so no late callback can find
        // the form unlocked and accept it.
        SetLoginInProcess(false);
    }
    QDialog::reject();
}

bool ClientLoginDialog(const QString &Caption, const QString &SoftwareID, const QString &LoginURL,
                       const soap::TransportSettings &Transport, QString &SessionKey, std::int32_t &TraderID,
                       std::int32_t &FirmID, std::int32_t &Role)
{
    // The outputs are cleared before the first check, so each return of false leaves an empty key
    // and zero identifiers.
    SessionKey.clear();
    TraderID = 0;
    FirmID = 0;
    Role = 0;
    // A missing setting is reported without opening the dialog. The address is checked first, so
    // when both are missing only its message appears.
    if (LoginURL.isEmpty()) {
        ui::showMessage(QStringLiteral("Не задан путь подключения"), Caption);
        return false;
    }
    if (SoftwareID.isEmpty()) {
        ui::showMessage(QStringLiteral("Не задан идентификатор приложения"), Caption);
        return false;
    }

    TfmClientLogin form(AccessDialogParent());
    form.setWindowTitle(Caption);
    // The four settings must be in place before exec, because the getters copy them into the
    // worker during the attempt.
    form.FSoftwareID = SoftwareID;
    form.FVersion = ReadOwnFileVersion();
    form.FLoginURL = LoginURL;
    form.FTransport = Transport;
    // The results are read while the form still exists; as a local object it is destroyed on
    // return, which also cuts off any worker left running.
    if (form.exec() != QDialog::Accepted)
        return false;
    SessionKey = form.SessionKey();
    TraderID = form.TraderID();
    FirmID = form.FirmID();
    Role = form.Role();
    return true;
}

// The version is fixed when the program is built and not read from a file at run time. ZD_VERSION
// has to be a string literal, as QStringLiteral accepts nothing else.
QString ReadOwnFileVersion()
{
    return QStringLiteral(ZD_VERSION);
}

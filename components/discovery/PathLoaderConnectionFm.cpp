/*
 * Shows the modal dialog that fetches the discovery texts and lets the trader stop, change the
 * proxy and try again. PathLoaderConnectionDialog fills the fields, sets mode 0 and arms tmrDelay,
 * whose handler calls StartRequest. The worker takes its input through GetConnectionData and ends
 * in ReceiveConnectionData, which accepts the dialog, or in ReceiveConnectionError, which switches
 * to mode 2. SetShowMode lays out the window for a running (0), stopped (1) or failed (2) request.
 * InProcess and FWorker change together, because aborting and closing rely on them to drop a
 * running request.
 */
#include "components/discovery/PathLoaderConnectionFm.h"

#include "components/AccessWindows.h"
#include "components/discovery/PathLoaderIntf.h"
#include "components/discovery/PathLoaderThread.h"
#include "platform/sys/AppPaths.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// Borrowed, not owned: the object must live as long as dialogs are being created. Null means the
// real environment.
const TBrowserEnvironment *g_browserEnvironment = nullptr;
// When empty, links go to the desktop's own handler.
std::function<void(const QUrl &)> g_urlOpener;

// Hints of the dialog stay up while the pointer rests on their control.
constexpr int kHintShowMs = 999999;

const QString kProxyWord = QStringLiteral("прокси");

void openUrl(const QUrl &url)
{
    if (g_urlOpener)
        g_urlOpener(url);
    else
        QDesktopServices::openUrl(url);
}

// The picture of a running request: a turning arc.
class TConnectionPicture : public QWidget
{
public:
    explicit TConnectionPicture(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        m_timer.setInterval(60);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees make a full turn, at 60 ms a step about 0.7 seconds.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the picture is visible, so hiding it in modes 1 and 2 also ends
    // the repainting.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(5, 5, -5, -5);
        p.setPen(QPen(palette().color(QPalette::Midlight), 5));
        p.drawEllipse(r);
        p.setPen(QPen(palette().color(QPalette::Highlight), 5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive. The minus
        // makes the arc turn clockwise: at an angle of 30 it starts at -480 and spans 1600, which
        // is 100 degrees.
        p.drawArc(r, -m_angle * 16, 100 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A browser's picture in the import menu: its initial on a disc of its colour.
QIcon browserIcon(const QString &letter, const QColor &color)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    QFont f = p.font();
    f.setBold(true);
    // Two letters, as in "IE", need the smaller size to stay inside the disc.
    f.setPixelSize(letter.size() > 1 ? 13 : 18);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letter);
    return QIcon(pm);
}

// The label's icon is drawn when the label is first shown (showIcon); most runs never show it.
QLabel *iconLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(40, 40);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void showIcon(QLabel *label, bool visible, QStyle::StandardPixmap which)
{
    // The picture is made once; later calls only show or hide the label.
    if (visible && label->pixmap().isNull())
        label->setPixmap(label->style()->standardIcon(which).pixmap(32, 32));
    label->setVisible(visible);
}

// A fixed height matters here: SetShowMode finds the window's height by adding up the heights of
// the panels it shows.
QWidget *fixedPanel(QWidget *parent, const char *name, int height)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setFixedHeight(height);
    return w;
}

// The first address of the list that is not blank, as the list holds it.
QString firstAddress(const QString &list)
{
    for (const QString &line : TextToLines(list)) {
        if (!line.trimmed().isEmpty())
            return line;
    }
    return {};
}

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing: "a&b" becomes
// "a%26b".
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

void SetPathLoaderBrowserEnvironment(const TBrowserEnvironment *env)
{
    g_browserEnvironment = env;
}

void SetPathLoaderUrlOpener(std::function<void(const QUrl &)> opener)
{
    g_urlOpener = std::move(opener);
}

TfmPathLoaderConnection::TfmPathLoaderConnection(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPathLoaderConnection"));

    // pnlInfo: status, tips and action panels one above the other.
    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));

    pnlStatus = fixedPanel(pnlInfo, "pnlStatus", 64);
    imgConnection = new TConnectionPicture(pnlStatus);
    imgConnection->setObjectName(QStringLiteral("imgConnection"));
    imgAbort = iconLabel(pnlStatus);
    imgAbort->setObjectName(QStringLiteral("imgAbort"));
    imgError = iconLabel(pnlStatus);
    imgError->setObjectName(QStringLiteral("imgError"));
    lblStatus = new QLabel(pnlStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    lblStatus->setWordWrap(true);
    auto *statusLayout = new QHBoxLayout(pnlStatus);
    statusLayout->setContentsMargins(12, 8, 12, 8);
    statusLayout->setSpacing(12);
    statusLayout->addWidget(imgConnection);
    statusLayout->addWidget(imgAbort);
    statusLayout->addWidget(imgError);
    statusLayout->addWidget(lblStatus, 1);

    pnlTips = fixedPanel(pnlInfo, "pnlTips", 228);

    pnlAction = fixedPanel(pnlInfo, "pnlAction", 49);
    btnAbort = new QPushButton(QStringLiteral("Прервать"), pnlAction);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnTryAgain = new QPushButton(QStringLiteral("Попробовать снова"), pnlAction);
    btnTryAgain->setObjectName(QStringLiteral("btnTryAgain"));
    for (QPushButton *b : {btnAbort, btnTryAgain}) {
        // Otherwise Enter in one of the proxy fields could press a button.
        b->setAutoDefault(false);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 40);
    }
    auto *actionLayout = new QHBoxLayout(pnlAction);
    actionLayout->setContentsMargins(12, 8, 12, 12);
    actionLayout->addStretch(1);
    actionLayout->addWidget(btnAbort);
    actionLayout->addWidget(btnTryAgain);

    auto *infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(0);
    infoLayout->addWidget(pnlStatus);
    infoLayout->addWidget(pnlTips);
    infoLayout->addWidget(pnlAction);

    // pnlProxy: the proxy settings at the bottom.
    pnlProxy = fixedPanel(this, "pnlProxy", 127);
    gbProxy = new QGroupBox(QStringLiteral("Настройка прокси для доступа в Интернет"), pnlProxy);
    gbProxy->setObjectName(QStringLiteral("gbProxy"));
    lblProxyServer = new QLabel(QStringLiteral("Сервер:порт"), gbProxy);
    lblProxyUser = new QLabel(QStringLiteral("Пользователь"), gbProxy);
    lblProxyPassword = new QLabel(QStringLiteral("Пароль"), gbProxy);
    edtProxyServer = new QLineEdit(gbProxy);
    edtProxyServer->setObjectName(QStringLiteral("edtProxyServer"));
    edtProxyServer->setToolTip(
        QStringLiteral("Если не заполнено, берется системный прокси (из Internet Explorer)"));
    edtProxyUser = new QLineEdit(gbProxy);
    edtProxyUser->setObjectName(QStringLiteral("edtProxyUser"));
    edtProxyPassword = new QLineEdit(gbProxy);
    edtProxyPassword->setObjectName(QStringLiteral("edtProxyPassword"));
    edtProxyPassword->setEchoMode(QLineEdit::Password);
    btnImportProxy = new QToolButton(gbProxy);
    btnImportProxy->setObjectName(QStringLiteral("btnImportProxy"));
    btnImportProxy->setText(QStringLiteral("..."));
    btnImportProxy->setToolTip(QStringLiteral("Импорт настроек прокси из браузера"));
    auto *grid = new QGridLayout(gbProxy);
    grid->setContentsMargins(10, 4, 10, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(lblProxyServer, 0, 0);
    grid->addWidget(edtProxyServer, 0, 1);
    grid->addWidget(btnImportProxy, 0, 2);
    grid->addWidget(lblProxyUser, 1, 0);
    grid->addWidget(edtProxyUser, 1, 1);
    grid->addWidget(lblProxyPassword, 2, 0);
    grid->addWidget(edtProxyPassword, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *proxyLayout = new QVBoxLayout(pnlProxy);
    proxyLayout->setContentsMargins(8, 0, 8, 8);
    proxyLayout->addWidget(gbProxy);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(pnlInfo);
    all->addWidget(pnlProxy);

    // The interval here is only a starting value; PathLoaderConnectionDialog sets the real one
    // before it enables the timer.
    tmrDelay = new ui::Timer(this, 100);
    tmrDelay->setHandler([this] {
        // Stopped before the request starts, so one arming leads to one request.
        tmrDelay->stop();
        StartRequest();
    });

    pmnuProxy = new QMenu(this);
    pmnuProxy->setObjectName(QStringLiteral("pmnuProxy"));
    auto item = [this](const char *name, const QString &text, int tag) {
        QAction *a = pmnuProxy->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setData(tag);
        // The tag is captured by value, because `item` has long returned when the trader clicks.
        connect(a, &QAction::triggered, this, [this, tag] { ui::guarded([&] { miBrowserClick(tag); }); });
        return a;
    };
    miFirefox = item("miFirefox", QStringLiteral("Mozilla Firefox"), bkFirefox);
    miOpera = item("miOpera", QStringLiteral("Opera"), bkOpera);
    miChrome = item("miChrome", QStringLiteral("Google Chrome"), bkChrome);
    miSafari = item("miSafari", QStringLiteral("Apple Safari"), bkSafari);
    miIE = item("miIE", QStringLiteral("Internet Explorer"), bkIE);
    // The browsers' icons are painted when the menu first opens, which few runs ever do.
    connect(pmnuProxy, &QMenu::aboutToShow, this, [this] {
        // One icon stands for all five: once it is set, later openings of the menu paint nothing.
        if (!miFirefox->icon().isNull())
            return;
        miFirefox->setIcon(browserIcon(QStringLiteral("F"), QColor(230, 96, 0)));
        miOpera->setIcon(browserIcon(QStringLiteral("O"), QColor(204, 15, 22)));
        miChrome->setIcon(browserIcon(QStringLiteral("C"), QColor(52, 168, 83)));
        miSafari->setIcon(browserIcon(QStringLiteral("S"), QColor(0, 122, 255)));
        miIE->setIcon(browserIcon(QStringLiteral("IE"), QColor(21, 101, 192)));
    });

    connect(btnAbort, &QPushButton::clicked, this, [this] { ui::guarded([this] { btnAbortClick(); }); });
    connect(btnTryAgain, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { btnTryAgainClick(); }); });
    connect(btnImportProxy, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { btnImportProxyClick(); }); });

    // FormCreate
    InProcess = false;
    // Read from the panels once, while they have their full heights; SetShowMode works with these
    // numbers from then on.
    FAlwaysVisiblePartHeight = pnlStatus->height() + pnlAction->height();
    FTipsHeight = pnlTips->height();
    FProxyHeight = pnlProxy->height();
    gbProxy->setToolTip(
        QStringLiteral("Прокси – промежуточный компьютер, который является посредником между\n"
                       "Вашим компьютером и Интернетом. Через него проходят все Ваши обращения\n"
                       "в Интернет. Прокси их обрабатывает, и результаты передает Вам."));
    // These three widgets get their hints from eventFilter, which keeps them up longer than Qt
    // would.
    for (QWidget *w : {static_cast<QWidget *>(gbProxy), static_cast<QWidget *>(edtProxyServer),
                       static_cast<QWidget *>(btnImportProxy)})
        w->installEventFilter(this);
    ClearResults();

    // The system is asked once, when the window is built. A proxy changed while the dialog is open
    // is not noticed, and FSystemProxy stays the value that TransportForRequest compares with.
    const TBrowserEnvironment env =
        g_browserEnvironment ? *g_browserEnvironment : TBrowserEnvironment::current();
    const int kind = GetDefaultBrowserKind(env);
    FSystemProxy = GetSystemProxyServer(env);
    FDefaultProxy = GetBrowserProxyServer(env);
    for (QAction *a : pmnuProxy->actions()) {
        const int tag = a->data().toInt();
        // The system proxy's item (tag 0) is offered in any case, and beside it only the default
        // browser's. For Chrome (3) that makes two items; for bkOther (5) no tag matches, so one
        // remains.
        a->setVisible(tag == 0 || tag == kind);
        if (!a->isVisible())
            continue;
        const QString proxy = tag != 0 ? FDefaultProxy : FSystemProxy;
        // The caption becomes the proxy itself, so the trader sees what a click will put into the
        // field.
        a->setText(proxy.isEmpty() ? QStringLiteral("без прокси") : proxy);
    }

    redtTips = new QTextBrowser(pnlTips);
    redtTips->setObjectName(QStringLiteral("redtTips"));
    redtTips->setReadOnly(true);
    // The browser widget must not follow links by itself: TipsURLClick has to add the report text
    // to a mail link first.
    redtTips->setOpenLinks(false);
    redtTips->setOpenExternalLinks(false);
    redtTips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redtTips->setFrameShape(QFrame::StyledPanel);
    // pnlTips has no layout, so the text is placed by hand: 414 wide, with 3 pixels left free on
    // each side.
    redtTips->setGeometry(3, 0, 420 - 6, pnlTips->height());
    connect(redtTips, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { TipsURLClick(url.toString()); });

    setFixedWidth(420);
}

TfmPathLoaderConnection::~TfmPathLoaderConnection()
{
    // A request still running is abandoned: none of its callbacks reaches this window.
    FWorker.terminate();
}

// Kept in FStatusMessage as well as shown in the label.
void TfmPathLoaderConnection::SetStatusMessage(const QString &text)
{
    FStatusMessage = text;
    lblStatus->setText(text);
}

// Called before a request starts, so an error code of an earlier attempt cannot affect the next
// one.
void TfmPathLoaderConnection::ClearResults()
{
    FMenuList.clear();
    FPathList.clear();
    FErrorMessage.clear();
    FErrorCode = 0;
}

// Switches the whole window to a mode. For mode 2 FErrorMessage and FErrorCode must be set
// beforehand, since the tips, the status text and the enabled state of the proxy fields are
// derived from them.
void TfmPathLoaderConnection::SetShowMode(int mode)
{
    FShowMode = static_cast<quint8>(mode);
    // Taken before the panels change, because the new position is worked out from the old top and
    // height.
    const int oldTop = pos().y();
    const int oldHeight = height();

    imgConnection->setVisible(mode == 0);
    showIcon(imgAbort, mode == 1, QStyle::SP_MessageBoxWarning);
    showIcon(imgError, mode == 2, QStyle::SP_MessageBoxCritical);
    btnAbort->setVisible(mode == 0);
    btnTryAgain->setVisible(mode != 0);

    // After error -1 the proxy panel is still shown, but its fields are disabled. While a request
    // runs they are disabled too, so the values it was started with stay in place.
    const bool editable = mode != 0 && FAllowSetProxy && FErrorCode != -1;
    for (QWidget *w :
         std::initializer_list<QWidget *>{edtProxyServer, edtProxyUser, edtProxyPassword, btnImportProxy,
                                          lblProxyServer, lblProxyUser, lblProxyPassword})
        w->setEnabled(editable);

    if (mode == 0) {
        SetStatusMessage(QStringLiteral("Идет соединение с ЗЕРНО"));
    } else if (mode == 1) {
        SetStatusMessage(QStringLiteral("Соединение прервано пользователем"));
    } else {
        ShowErrorTips();
        SetStatusMessage(FErrorCode == -1 ? QStringLiteral("Ошибка обработки запроса на подключение")
                                          : QStringLiteral("Ошибка соединения"));
    }

    const bool proxyShown = mode != 0 && FAllowSetProxy;
    // With panels of 64, 49, 228 and 127 pixels, mode 0 needs 64 + 49 = 113, mode 1 with the proxy
    // panel 240, and mode 2 with it 468.
    int newHeight = FAlwaysVisiblePartHeight;
    if (mode == 2)
        newHeight += FTipsHeight;
    if (proxyShown)
        newHeight += FProxyHeight;
    pnlTips->setVisible(mode == 2);
    pnlProxy->setVisible(proxyShown);
    setFixedSize(420, newHeight);

    // Keep the vertical centre where it was, inside the work area. Before the dialog is first
    // shown the window system centres it.
    if (!isVisible())
        return;
    // Half of the growth goes above the old top: from height 113 at top 300 to height 468, the top
    // moves to 300 - 177 = 123.
    int top = oldTop + (oldHeight - newHeight) / 2;
    const QRect work = GetWorkArea(this);
    // Taken after the resize and with the title bar, which also has to fit into the work area.
    const int frameHeight = frameGeometry().height();
    if (top < work.top())
        top = work.top();
    // Tested last, so for a window taller than the work area the bottom edge is kept inside and
    // the top runs out.
    if (top + frameHeight > work.top() + work.height())
        top = work.top() + work.height() - frameHeight;
    move(pos().x(), top);
}

// Writes the error and the matching advice into redtTips. The advice texts carry the marks %URL%
// and %MAIL%, which are replaced by clickable links while the text is inserted.
void TfmPathLoaderConnection::ShowErrorTips()
{
    QString advice;
    // Without the right to set a proxy, advice about proxies would be of no use, so the error code
    // is not even looked at.
    if (!FAllowSetProxy) {
        advice = QStringLiteral("* Свяжитесь со службой технической поддержки.");
    } else {
        switch (FErrorCode) {
        case 400:
        case 403:
        case 404:
        case 500:
        case -1:
            advice = QStringLiteral("* Свяжитесь со службой технической поддержки. (%MAIL%)");
            break;
        case 407:
            advice = QStringLiteral("* Проверьте настройки прокси-сервера");
            break;
        case 503:
            advice = QStringLiteral("* Повторите попытку через несколько минут");
            break;
        // Other codes, 0 included, get the general list of checks for the connection, the proxy
        // and the firewall.
        default:
            advice = QStringLiteral(
                "* Проверьте Ваше соединение с Интернет\r\n"
                "* Если соединение с Интернет осуществляется через прокси-сервер, проверьте настройки "
                "прокси-сервера (обратитесь к Вашему техническому специалисту)\r\n"
                "* Проверьте из браузера доступность адреса %URL%\r\n"
                "* Если у Вас включен файрвол(брандмауэр) или установлен антивирус, проверьте, не блокируют "
                "ли "
                "они соединение данного приложения с адресом %URL% (обратитесь к Вашему техническому "
                "специалисту)");
        }
    }

    redtTips->clear();
    QTextCursor c(redtTips->document());
    QTextCharFormat plain;
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setForeground(redtTips->palette().color(QPalette::Link));
    link.setFontUnderline(true);

    c.insertText(QStringLiteral("Ошибка:"), heading);
    c.insertBlock();
    QString message = FErrorMessage;
    // The pair is replaced before the single CR; the other way round each CR LF would turn into
    // two line breaks.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    c.insertText(message, plain);
    c.insertBlock();
    c.insertBlock();
    c.insertText(QStringLiteral("Рекомендации по устранению:"), heading);

    // The links lead to the first address of the list, even when the list holds several.
    const QString url = firstAddress(FPathLoaderURL);
    const QString mail = QStringLiteral("mailto:") + kPathLoaderSupportMail;
    for (const QString &line : TextToLines(advice)) {
        c.insertBlock();
        qsizetype at = 0;
        while (at < line.size()) {
            const qsizetype u = line.indexOf(QLatin1String("%URL%"), at);
            const qsizetype m = line.indexOf(QLatin1String("%MAIL%"), at);
            // Takes the nearer mark, or the only one found: with u = -1 and m = 12 it is 12. It is
            // negative only when neither is left, and then the rest of the line is plain text.
            qsizetype next = u < 0 ? m : (m < 0 ? u : std::min(u, m));
            if (next < 0) {
                c.insertText(line.mid(at), plain);
                break;
            }
            c.insertText(line.mid(at, next - at), plain);
            const bool isUrl = next == u;
            const QString text = isUrl ? url : mail;
            // The address is shown as the list holds it, but the link's target must be free of
            // blanks around it.
            link.setAnchorHref(isUrl ? url.trimmed() : mail);
            c.insertText(text, link);
            // Steps over the mark itself: "%URL%" has 5 characters, "%MAIL%" 6.
            at = next + (isUrl ? 5 : 6);
        }
    }
    // A long text then opens at the error message, not at the end of the advice.
    redtTips->moveCursor(QTextCursor::Start);
}

// Builds the mail link from the "mailto:" address in `URL` by appending a subject and a body with
// the error, time, application, window title, ids and discovery addresses. %0D%0A is an encoded
// line break.
QString TfmPathLoaderConnection::MailLink(const QString &URL) const
{
    const QString now = zd::DateTimeToStr(zd::dayCountFromDateTime(zd::Clock::instance().currentLocal()),
                                          zd::regionalFormats());
    // Software id "A" and menu id "B" give "A : B"; without a menu id the software id stands
    // alone.
    QString id = FSoftwareID;
    if (!FMenuID.isEmpty())
        id += QStringLiteral(" : ") + FMenuID;
    // Every inserted value is percent-encoded, so a "&", "#" or "%" of an error text cannot cut
    // the message short; blanks come out as %20 as everywhere in the link.
    QString body = QStringLiteral("?subject=PathLoader%20Error&Body=Error%20message:%20") +
                   encoded(FErrorMessage) + QStringLiteral("%0D%0A") + QStringLiteral("Time%20=%20") +
                   encoded(now) + QStringLiteral("%0D%0A") + QStringLiteral("Application%20=%20") +
                   encoded(QFileInfo(zd::programPath()).completeBaseName()) + QStringLiteral("%0D%0A") +
                   QStringLiteral("Title%20=%20") + encoded(windowTitle()) + QStringLiteral("%0D%0A") +
                   QStringLiteral("ID%20=%20") + encoded(id) + QStringLiteral("%0D%0A");
    // The whole list goes into the report, numbered from 0, so that it shows as "URL[0] = " and
    // the address.
    const QStringList addresses = TextToLines(FPathLoaderURL);
    for (int i = 0; i < addresses.size(); ++i)
        body += QStringLiteral("URL[%1]%20=%20").arg(i) + encoded(addresses[i]) + QStringLiteral("%0D%0A");
    return URL + body;
}

void TfmPathLoaderConnection::TipsURLClick(const QString &URL)
{
    try {
        // The scheme is compared in lower case, so "MAILTO:" counts too. MailLink's result is
        // already percent-encoded and is therefore parsed as encoded; building it as plain text
        // could change its escapes.
        if (URL.left(7).toLower() != QLatin1String("mailto:"))
            openUrl(QUrl(URL));
        else
            openUrl(QUrl::fromEncoded(MailLink(URL).toUtf8()));
    } catch (...) {
        // a link that cannot be opened is not worth a message
    }
}

// Finds the word "прокси" inside the group box's caption, in the box's own coordinates, which are
// also those of the help event's position.
QRect TfmPathLoaderConnection::ProxyWordRect() const
{
    QStyleOptionGroupBox opt;
    opt.initFrom(gbProxy);
    opt.text = gbProxy->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    // Only the style knows where it draws the caption, so it is asked for the label's rectangle.
    const QRect label =
        gbProxy->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, gbProxy);
    const QString title = gbProxy->title();
    const qsizetype at = title.indexOf(kProxyWord);
    const QFontMetrics fm(gbProxy->font());
    // The word starts after the width of the text before it, here the ten characters of "Настройка
    // ".
    const int x = label.left() + fm.horizontalAdvance(title.left(at));
    return QRect(x, label.top(), fm.horizontalAdvance(kProxyWord), label.height());
}

bool TfmPathLoaderConnection::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::ToolTip)
        return QDialog::eventFilter(watched, e);
    // The cast holds because the constructor installs this filter on widgets only.
    auto *w = static_cast<QWidget *>(watched);
    auto *help = static_cast<QHelpEvent *>(e);
    if (w == gbProxy) {
        // The group box explains the word "прокси" of its caption only.
        const QRect word = ProxyWordRect();
        // Passing `word` as the area makes Qt hide the hint as soon as the pointer leaves the
        // word.
        if (word.contains(help->pos()))
            QToolTip::showText(help->globalPos(), gbProxy->toolTip(), gbProxy, word, kHintShowMs);
        else
            QToolTip::hideText();
        // Handled in both cases; passing the event on would let the group box show its hint over
        // its whole area.
        return true;
    }
    QToolTip::showText(help->globalPos(), w->toolTip(), w, {}, kHintShowMs);
    return true;
}

// Starts one request with the values the fields hold at the moment. No other request may be
// running, since FWorker keeps just one.
void TfmPathLoaderConnection::StartRequest()
{
    ClearResults();
    // Set before the worker starts, so it cannot overwrite what a callback has cleared.
    InProcess = true;
    // The callbacks hold a bare pointer to this window, which is why AbortRequest and the
    // destructor terminate the worker.
    FWorker = zd::startWorker<TPathLoaderThread>(
        [this](QString &url, soap::TransportSettings &transport, QString &software, QString &menu) {
            GetConnectionData(url, transport, software, menu);
        },
        [this](const QString &menu, const QString &paths) { ReceiveConnectionData(menu, paths); },
        [this](const std::exception &e, int code) { ReceiveConnectionError(e, code); });
}

// The worker is told to stop before its handle is replaced, as the empty handle could no longer
// reach it.
void TfmPathLoaderConnection::AbortRequest()
{
    FWorker.terminate();
    FWorker = {};
    InProcess = false;
}

void TfmPathLoaderConnection::btnAbortClick()
{
    // During the waiting time no request exists yet, so InProcess is false and stopping the timer
    // is all that keeps one from starting after the abort.
    tmrDelay->stop();
    if (InProcess)
        AbortRequest();
    SetShowMode(1);
}

void TfmPathLoaderConnection::btnTryAgainClick()
{
    // The mode comes first, so the window already shows a running request when the worker's result
    // arrives. A retry starts at once, without the delay of the first attempt.
    SetShowMode(0);
    StartRequest();
}

void TfmPathLoaderConnection::btnImportProxyClick()
{
    pmnuProxy->popup(QCursor::pos());
}

// Copies the proxy read at construction into the field. Nothing is sent until the trader tries
// again.
void TfmPathLoaderConnection::miBrowserClick(int tag)
{
    edtProxyServer->setText(tag <= 0 ? FSystemProxy : FDefaultProxy);
}

// The transport settings as the fields hold them now. A proxy equal to the system's is returned as
// empty, the mark for "use the system proxy": with gate:3128 in both places the result has no
// proxy. PathLoaderConnectionDialog does the reverse when it fills the field.
soap::TransportSettings TfmPathLoaderConnection::TransportForRequest() const
{
    const QString proxy = edtProxyServer->text();
    return {proxy == FSystemProxy ? QString() : proxy, edtProxyUser->text(), edtProxyPassword->text()};
}

// Hands the worker its input. It reads edit fields, so it has to run on the thread of the user
// interface.
void TfmPathLoaderConnection::GetConnectionData(QString &APathLoaderURL, soap::TransportSettings &ATransport,
                                                QString &SoftwareID, QString &MenuID)
{
    APathLoaderURL = FPathLoaderURL;
    ATransport = TransportForRequest();
    SoftwareID = FSoftwareID;
    MenuID = FMenuID;
}

void TfmPathLoaderConnection::ReceiveConnectionData(const QString &MenuList, const QString &PathList)
{
    // Cleared before accept(), which passes through done(); with InProcess still set, done() would
    // abort a request that has already ended.
    InProcess = false;
    FWorker = {};
    FMenuList = MenuList;
    FPathList = PathList;
    accept();
}

void TfmPathLoaderConnection::ReceiveConnectionError(const std::exception &ErrorObject, int ErrorCode)
{
    InProcess = false;
    FWorker = {};
    const auto *e = dynamic_cast<const zd::Exception *>(&ErrorObject);
    // zd::Exception carries its text as a QString; the text of other exceptions is read as UTF-8.
    const QString text = e ? e->message() : QString::fromUtf8(ErrorObject.what());
    FErrorMessage = AccessErrorText(ErrorCode, text);
    // Both error fields have to be in place before the call below, which builds the tips from
    // them.
    FErrorCode = ErrorCode;
    SetShowMode(2);
}

// Accepting, rejecting and the close box all end here, so this one place stops a pending timer or
// a running request before the dialog closes.
void TfmPathLoaderConnection::done(int r)
{
    tmrDelay->stop();
    if (InProcess)
        AbortRequest();
    QDialog::done(r);
}

void TfmPathLoaderConnection::keyPressEvent(QKeyEvent *e)
{
    // Only the buttons and the window's close box end the dialog.
    if (e->key() == Qt::Key_Escape) {
        // Marked as handled and not passed on, because QDialog would reject the dialog on Escape.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool PathLoaderConnectionDialog(const QString &Caption, const QString &PathLoaderURL, int ConnectionDelay,
                                bool AllowSetProxy, const QString &SoftwareID, const QString &MenuID,
                                soap::TransportSettings &Transport, QString &Menu, QString &Paths,
                                QString &ErrorMessage)
{
    TfmPathLoaderConnection fm(AccessDialogParent());
    fm.setWindowTitle(Caption);
    fm.FAllowSetProxy = AllowSetProxy;
    fm.FSoftwareID = SoftwareID;
    fm.FMenuID = MenuID;
    fm.FPathLoaderURL = PathLoaderURL;

    // An empty setting means the system proxy, so that one is shown, and TransportForRequest turns
    // it back into empty if the trader leaves it.
    fm.edtProxyServer->setText(Transport.proxy.isEmpty() ? fm.FSystemProxy : Transport.proxy);
    fm.edtProxyUser->setText(Transport.userName);
    fm.edtProxyPassword->setText(Transport.password);

    fm.SetShowMode(0);
    // The configured wait applies only where the proxy may be set: it leaves time to press abort
    // and get to the proxy fields before the first request. A delay of 5 gives 5000 ms, large
    // values are capped at INT_MAX, and otherwise 100 ms just lets the window appear.
    const int delayMs = AllowSetProxy && ConnectionDelay > 0
                            ? int(std::min<qint64>(qint64(ConnectionDelay) * 1000, INT_MAX))
                            : 100;
    fm.tmrDelay->setInterval(delayMs);
    fm.tmrDelay->setEnabled(true);
    if (fm.exec() == QDialog::Accepted) {
        Menu = fm.FMenuList;
        Paths = fm.FPathList;
        // Read from the fields only on success. They are disabled while a request runs, so they
        // still hold what the successful one was started with. On failure `Transport` keeps the
        // caller's values.
        Transport = fm.TransportForRequest();
        return true;
    }
    // A message is handed back only if the dialog was closed while showing an error; after an
    // abort, or when closed during a request, `ErrorMessage` stays as the caller passed it.
    if (fm.FShowMode == 2)
        ErrorMessage = fm.FErrorMessage;
    return false;
}

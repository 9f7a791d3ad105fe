/*
 * Swaps the application style for a proxy that serves seven standard icons from PNG resources and
 * leaves all else to the style beneath it.
 */
#include "platform/ui/EmbeddedIcons.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

namespace ui {

namespace {

const char *iconName(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_MessageBoxWarning:
        return "warning";
    case QStyle::SP_MessageBoxCritical:
        return "critical";
    case QStyle::SP_MessageBoxInformation:
        return "information";
    case QStyle::SP_MessageBoxQuestion:
        return "question";
    case QStyle::SP_BrowserReload:
        return "reload";
    case QStyle::SP_DialogOkButton:
        return "ok";
    case QStyle::SP_DialogCancelButton:
        return "cancel";
    default:
        return nullptr;
    }
}

class EmbeddedIconStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        const char *name = iconName(which);
        // nullptr marks an icon with no embedded file, which the base style then supplies.
        if (!name)
            return QProxyStyle::standardIcon(which, option, widget);
        // The files are read when a size is first drawn, not here.
        QIcon icon;
        // Qt chooses among the three sizes when it draws; the OK icon's first path is
        // :/zd/icons/ok-16.png.
        for (const int size : {16, 32, 64})
            icon.addFile(QStringLiteral(":/zd/icons/%1-%2.png").arg(QLatin1String(name)).arg(size),
                         QSize(size, size));
        return icon;
    }
};

} // namespace

void useEmbeddedIcons()
{
    // QApplication takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new EmbeddedIconStyle);
}

} // namespace ui

/*
 * Maps an icon kind to Qt's standard pixmap, lets the application's style render it and paints the
 * result centred on an opaque picture.
 */
#include "platform/StandardIcons.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace plat {

namespace {
QStyle::StandardPixmap ToQt(StandardIcon icon)
{
    switch (icon) {
    case StandardIcon::MediaPlay: return QStyle::SP_MediaPlay;
    case StandardIcon::MediaStop: return QStyle::SP_MediaStop;
    case StandardIcon::MediaPause: return QStyle::SP_MediaPause;
    case StandardIcon::MediaSeekForward: return QStyle::SP_MediaSeekForward;
    case StandardIcon::MediaSeekBackward: return QStyle::SP_MediaSeekBackward;
    }
    return QStyle::SP_MediaPlay;
}
} // namespace

Picture StandardIconPicture(StandardIcon icon, int width, int height)
{
    // The cast also rejects a QCoreApplication or QGuiApplication that is no QApplication, since
    // only QApplication has a widget style.
    if (width <= 0 || height <= 0 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Picture();
    QStyle* style = QApplication::style();
    if (!style)
        return Picture();
    QPixmap pixmap = style->standardIcon(ToQt(icon)).pixmap(QSize(width, height));
    if (pixmap.isNull())
        return Picture();
    // Pictures have no alpha channel: the icon is laid on a light grey close
    // to the toolbar's own.
    Picture picture(width, height, MakeRgb(240, 240, 240));
    QPainter painter(&picture.Native());
    const QImage image = pixmap.toImage();
    // The icon may come back smaller than asked, so it is centred: 16 pixels in a width of 24
    // start at x = 4.
    painter.drawImage((width - image.width()) / 2, (height - image.height()) / 2, image);
    return picture;
}

} // namespace plat

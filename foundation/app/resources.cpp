/*
 * Paints the logo once into a 32 x 32 premultiplied-alpha image and hands out that same image on
 * every call. It draws a rounded blue gradient tile, then a translucent database drum, then a
 * thick white angular stroke, each layer over the last.
 */
#include "app/resources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage DrawLogo() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Rounded tile in two blues.
  QLinearGradient tile(0, 0, 0, 32);
  tile.setColorAt(0, QColor(52, 120, 214));
  tile.setColorAt(1, QColor(24, 66, 140));
  p.setPen(QPen(QColor(18, 50, 110), 1));
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

  // A database drum behind...
  p.setPen(QPen(QColor(255, 255, 255, 110), 1.2));
  p.setBrush(QColor(255, 255, 255, 45));
  QPainterPath drum;
  drum.addEllipse(QRectF(15, 5, 12, 5));
  drum.moveTo(15, 7.5);
  drum.lineTo(15, 21);
  drum.arcTo(QRectF(15, 18.5, 12, 5), 180, 180);
  drum.lineTo(27, 7.5);
  p.drawPath(drum);

  // ...and the initial in front, a bold angular stroke.
  QPainterPath z;
  z.moveTo(6, 8);
  z.lineTo(20, 8);
  z.lineTo(8.5, 23);
  z.lineTo(21, 23);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255), 3.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPath(z);
  // The painter must finish before the image is returned, so the returned image holds the complete
  // drawing.
  p.end();
  return image;
}

}  // namespace

const QImage &LogoImage() {
  // A function-local static, so the drawing runs only on the first call; the language makes its
  // initialisation thread-safe.
  static const QImage logo = DrawLogo();
  return logo;
}

/*
 * Builds the shared picture lists at start-up by drawing every icon in code; only the program icon
 * is loaded, from resource files. Each list is filled from a vector of drawing functions whose
 * positions are the indexes the header's enums name. Fill renders each function through MakeIcon
 * at the list's size, at both 1x and 2x, and appends the result. The drawing functions all work on
 * a 16 x 16 coordinate grid and share small shape helpers and a fixed palette, so one glyph serves
 * 16- and 24-pixel lists alike. The TdmImages constructor fills the seven lists once, installs the
 * window icon and only then publishes itself through dmImages.
 */
#include "looks/dm.Images.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

// Null until a TdmImages constructor finishes. The destructor resets it only when it still points
// at the instance being destroyed, so destroying an older instance does not clear a newer one.
TdmImages *dmImages = nullptr;

// One size serves as both width and height, since every list holds square pictures. The list
// starts empty and grows only through Add.
TImageList::TImageList(QString aName, int aSize) : fName(std::move(aName)), fSize(aSize) {}

QIcon TImageList::Icon(int aIndex) const {
  // Negative indexes, including the -1 that means "no image", and indexes at or past Count()
  // return a default-constructed, null icon. The size_t cast only runs after the bounds check has
  // ruled out negatives.
  if (aIndex < 0 || aIndex >= Count()) return {};
  return fIcons[size_t(aIndex)];
}

QPixmap TImageList::Pixmap(int aIndex) const {
  const QIcon icon = Icon(aIndex);
  // A null icon short-circuits to an empty pixmap. Otherwise the icon is asked for a pixmap at the
  // list's own square size, for example 24 x 24 for the menu-bar list, from the pixmaps MakeIcon
  // added.
  return icon.isNull() ? QPixmap() : icon.pixmap(Size());
}

namespace {

// Every picture is drawn on a 16 x 16 grid; larger lists and high-density screens
// scale the same drawing.
using Glyph = std::function<void(QPainter &)>;

// Fixed palette every glyph draws with. Shaded variants come from QColor::darker and lighter:
// darker(150) divides the brightness by 1.5 and lighter(150) multiplies it by 1.5.
const QColor kBlue(52, 120, 214), kDarkBlue(24, 66, 140), kLightBlue(170, 205, 245);
const QColor kGreen(46, 160, 67), kDarkGreen(25, 110, 45), kRed(210, 50, 45), kDarkRed(150, 25, 20);
const QColor kOrange(240, 150, 30), kYellow(246, 200, 80), kDarkYellow(196, 140, 30);
const QColor kGrey(110, 110, 110), kLightGrey(215, 215, 215), kDarkGrey(60, 60, 60), kWhite(255, 255, 255);
const QColor kPurple(130, 80, 190), kTeal(20, 150, 150), kBrown(150, 100, 60);

// Renders one glyph into an icon twice, once per scale factor, so the icon carries both a normal
// and a double-density pixmap of the same logical size.
QIcon MakeIcon(int aSize, const Glyph &aDraw) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QImage image(aSize * scale, aSize * scale, QImage::Format_ARGB32_Premultiplied);
    // A QImage made this way starts with undefined pixels, so the transparent fill is needed;
    // without it, the parts of the grid a glyph leaves untouched would show stray colours.
    image.fill(Qt::transparent);
    {
      // The painter lives in its own block, so its destruction has ended painting on the image
      // before QPixmap::fromImage reads it.
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      // Maps the 16-unit grid onto the pixel size. A 24-pixel list at scale 2 gives a 48-pixel
      // image and a factor of 48 / 16.0 = 3, so a glyph point at (8, 8) lands at pixel (24, 24).
      p.scale(aSize * scale / 16.0, aSize * scale / 16.0);
      aDraw(p);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // The device pixel ratio makes the 2x pixmap report the same logical size as the 1x one, so Qt
    // can use it on high-density screens rather than treat it as a larger picture.
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Every stroke uses round caps and joins, so line ends and polyline corners come out rounded at
// these small sizes. The width is in grid units, not pixels.
void Pen(QPainter &p, const QColor &c, qreal w = 1.0) { p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); }

// Small text marks ("Aa", "123"...). Drawn over a shape of their own, so a system
// without fonts still gets distinct pictures.
void Text(QPainter &p, const QRectF &r, const QString &s, const QColor &c, qreal pixels, bool bold = true) {
  QFont f;
  // The size is in grid units. It is rounded, with a floor of 1 because QFont does not accept
  // pixel sizes below 1: 10 stays 10, while 0.4 would become 1.
  f.setPixelSize(qMax(1, qRound(pixels)));
  f.setBold(bold);
  p.setFont(f);
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, s);
}

// ---- shapes -------------------------------------------------------------------------

void Drum(QPainter &p, const QRectF &r, const QColor &body) {
  // The caps are ellipses 28% of the height tall. For a height of 13 the cap is 3.64 units, and
  // the straight sides run from cap/2 below the top to cap/2 above the bottom.
  const qreal cap = r.height() * 0.28;
  QPainterPath path;
  path.moveTo(r.left(), r.top() + cap / 2);
  path.lineTo(r.left(), r.bottom() - cap / 2);
  // QPainterPath::arcTo takes whole degrees, counter-clockwise from three o'clock. Starting at 180
  // and sweeping 180 traces the lower half of the bottom ellipse, from the left side to the right.
  path.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
  path.lineTo(r.right(), r.top() + cap / 2);
  // Sweeping from 0 through 180 closes the body over the upper half of the top ellipse, returning
  // to the start point on the left.
  path.arcTo(QRectF(r.left(), r.top(), r.width(), cap), 0, 180);
  Pen(p, body.darker(160));
  p.setBrush(body);
  p.drawPath(path);
  p.setBrush(body.lighter(140));
  // The full top ellipse is drawn again over the body in a lighter shade, so the top reads as the
  // visible face.
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
  p.setBrush(Qt::NoBrush);
  const qreal mid = r.top() + r.height() * 0.5;
  // QPainter::drawArc, unlike arcTo, takes sixteenths of a degree, hence the factors of 16. This
  // lower half-arc at mid-height draws a band across the middle of the body.
  p.drawArc(QRectF(r.left(), mid - cap / 2, r.width(), cap), 180 * 16, 180 * 16);
}

void Server(QPainter &p, const QColor &c = kGrey) {
  // The cabinet comes first, then two dark slots, then a borderless green dot near the bottom
  // right.
  Pen(p, kDarkGrey);
  p.setBrush(c.lighter(150));
  p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 1.5, 1.5);
  for (qreal y : {4.0, 7.0}) {
    p.setBrush(kDarkGrey);
    p.drawRect(QRectF(5, y, 6, 1));
  }
  // The pen is switched off so the 1.1-unit green dot gets no dark outline.
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(10.5, 12), 1.1, 1.1);
}

void Folder(QPainter &p, bool open) {
  Pen(p, kDarkYellow);
  // The back panel with its tab is filled a shade darker than the front, so the two stay distinct
  // where they overlap.
  p.setBrush(kYellow.darker(110));
  QPainterPath back;
  back.moveTo(1.5, 13.5);
  back.lineTo(1.5, 3.5);
  back.lineTo(5.5, 3.5);
  back.lineTo(7, 5);
  back.lineTo(13.5, 5);
  back.lineTo(13.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(kYellow);
  // The open front leans right and reaches x 15.5, past the back panel's right edge at 13.5. The
  // closed front is a plain rectangle over the lower part of the back.
  if (open) {
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(4, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.5, 13.5);
    front.closeSubpath();
    p.drawPath(front);
  } else {
    p.drawRect(QRectF(1.5, 6.5, 12, 7));
  }
}

void Grid(QPainter &p, const QRectF &r, const QColor &header) {
  // Drawing order matters: white fill, a header band over the top quarter, the inner lines, then
  // the border once more.
  Pen(p, kDarkGrey, 0.8);
  p.setBrush(kWhite);
  p.drawRect(r);
  p.setPen(Qt::NoPen);
  p.setBrush(header);
  // The header band takes the top quarter, which is 2.75 units for an 11-unit-tall grid.
  p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() / 4));
  Pen(p, kGrey, 0.6);
  // Three row lines sit at the quarter marks; the first coincides with the header's lower edge.
  for (int i = 1; i < 4; ++i) {
    const qreal y = r.top() + r.height() * i / 4;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
  const qreal x = r.left() + r.width() / 2;
  // The column divider starts below the header, so the header stays one unbroken band.
  p.drawLine(QPointF(x, r.top() + r.height() / 4), QPointF(x, r.bottom()));
  Pen(p, kDarkGrey, 0.8);
  p.setBrush(Qt::NoBrush);
  // The outline is stroked last, with no brush, so neither the header fill nor the row lines can
  // cover the border.
  p.drawRect(r);
}

void Key(QPainter &p, const QPointF &at, qreal s, const QColor &c) {
  Pen(p, c.darker(150), 0.8);
  p.setBrush(c);
  // Every part scales with s from a 4 x 4 ring whose corner is at `at`; with s = 1.45 the ring is
  // 5.8 units across.
  p.drawEllipse(QRectF(at.x(), at.y(), 4 * s, 4 * s));
  QPainterPath shaft;
  shaft.addRect(QRectF(at.x() + 3.5 * s, at.y() + 1.4 * s, 5.5 * s, 1.3 * s));
  shaft.addRect(QRectF(at.x() + 7 * s, at.y() + 2.6 * s, 1.3 * s, 1.8 * s));
  shaft.addRect(QRectF(at.x() + 5.2 * s, at.y() + 2.6 * s, 1.2 * s, 1.3 * s));
  // The shaft and its two bits overlap. simplified() merges them into one outline, so the pen
  // draws no seams where they cross.
  p.drawPath(shaft.simplified());
  p.setBrush(kWhite);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(at.x() + 1.5 * s, at.y() + 2 * s), 0.7 * s, 0.7 * s);
}

void Gear(QPainter &p, const QPointF &c, qreal r, const QColor &col) {
  QPainterPath teeth;
  // Eight teeth, one every 45 degrees. Each tooth is a rectangle 0.44 r wide, spanning from r to
  // 0.5 r out from the centre, turned about the centre by the transform.
  for (int i = 0; i < 8; ++i) {
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(i * 45.0);
    teeth.addPolygon(t.map(QPolygonF(QRectF(-r * 0.22, -r, r * 0.44, r * 0.5))));
  }
  // The body circle of radius 0.75 r covers the inner half of each tooth. With r = 6.5 the teeth
  // reach 6.5, the body 4.875 and the white hub 1.95.
  teeth.addEllipse(c, r * 0.75, r * 0.75);
  Pen(p, col.darker(150), 0.7);
  p.setBrush(col);
  // simplified() unites the teeth and the body into one outline, so the pen traces the gear's rim
  // instead of each part.
  p.drawPath(teeth.simplified());
  p.setBrush(kWhite);
  p.drawEllipse(c, r * 0.3, r * 0.3);
}

void Page(QPainter &p, const QRectF &r, const QColor &fill = kWhite) {
  // The folded corner takes 35% of the width on both edges, so a 10-wide page gets a 3.5-unit
  // fold.
  const qreal fold = r.width() * 0.35;
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  Pen(p, kGrey, 0.9);
  p.setBrush(fill);
  p.drawPath(path);
  p.setBrush(kLightGrey);
  QPainterPath corner;
  corner.moveTo(r.right() - fold, r.top());
  corner.lineTo(r.right() - fold, r.top() + fold);
  corner.lineTo(r.right(), r.top() + fold);
  // The fold path is left open on its diagonal. drawPath fills it as if closed but strokes only
  // the two legs.
  p.drawPath(corner);
}

void PageLines(QPainter &p, const QRectF &r, const QColor &c = kLightBlue, int n = 3) {
  Pen(p, c, 0.9);
  for (int i = 0; i < n; ++i) {
    // Lines start 4.5 below the page top and run 2.3 apart, stopping once a line would fall within
    // 1 unit of the bottom. For a 13-high page at y 1.5 the limit is 13.5, so n = 4 draws at 6,
    // 8.3, 10.6 and 12.9.
    const qreal y = r.top() + 4.5 + i * 2.3;
    if (y > r.bottom() - 1) break;
    // Every odd line ends 1.5 units shorter, so the lines look like ragged text.
    p.drawLine(QPointF(r.left() + 1.8, y), QPointF(r.right() - 1.8 - (i % 2) * 1.5, y));
  }
}

void Triangle(QPainter &p, const QPointF &a, const QPointF &b, const QPointF &c, const QColor &col) {
  Pen(p, col.darker(140), 0.7);
  p.setBrush(col);
  p.drawPolygon(QPolygonF({a, b, c}));
}

// An arrow with a shaft from `from` to `to`.
void Arrow(QPainter &p, const QPointF &from, const QPointF &to, const QColor &col, qreal width = 2.0) {
  Pen(p, col, width);
  // back runs from the tip toward the tail. Shortened to 1.6 times the width, its far end is where
  // the shaft stops, so the thick shaft's round cap does not show past the head's point. With
  // width 2 the shaft stops 3.2 units short of the tip.
  QLineF back = QLineF(to, from);
  back.setLength(width * 1.6);
  p.drawLine(from, back.p2());
  QLineF side1 = back, side2 = back;
  // QLineF::setAngle keeps the first point, so both sides pivot on the tip, 35 degrees either side
  // of the shaft. Each side is 2.4 times the width long: 4.8 units for width 2.
  side1.setAngle(back.angle() + 35);
  side2.setAngle(back.angle() - 35);
  side1.setLength(width * 2.4);
  side2.setLength(width * 2.4);
  p.setPen(Qt::NoPen);
  p.setBrush(col);
  p.drawPolygon(QPolygonF({to, side1.p2(), side2.p2()}));
}

void Badge(QPainter &p, const QPointF &c, const QColor &col) {
  // The white rim separates the badge disk from the glyph it sits on.
  Pen(p, kWhite, 0.8);
  p.setBrush(col);
  p.drawEllipse(c, 3.4, 3.4);
}

void Check(QPainter &p, const QPointF &c, qreal s, const QColor &col, qreal w = 1.3) {
  Pen(p, col, w);
  p.setBrush(Qt::NoBrush);
  // A two-segment polyline scaled by s around c. With s = 1.5 it spans from 3 units left of c to
  // 3.3 units right.
  p.drawPolyline(QPolygonF({QPointF(c.x() - 2 * s, c.y()), QPointF(c.x() - 0.6 * s, c.y() + 1.6 * s),
                            QPointF(c.x() + 2.2 * s, c.y() - 1.8 * s)}));
}

void Cross(QPainter &p, const QPointF &c, qreal s, const QColor &col, qreal w = 1.3) {
  Pen(p, col, w);
  // s is the half-extent: the cross fills a square 2 s across, centred on c.
  p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
  p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
}

void Plus(QPainter &p, const QPointF &c, qreal s, const QColor &col, qreal w = 1.4) {
  Pen(p, col, w);
  p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
}

void PlusBadge(QPainter &p, const QPointF &c) {
  Badge(p, c, kGreen);
  // A white plus with arms 1.8 long, inside the green badge of radius 3.4.
  Plus(p, c, 1.8, kWhite, 1.3);
}

void Magnifier(QPainter &p, const QPointF &c, qreal r, const QColor &rim = kDarkGrey) {
  Pen(p, rim, 1.4);
  p.setBrush(QColor(220, 235, 255, 200));
  // The lens is a partly transparent light blue (alpha 200), so lines under it still show.
  p.drawEllipse(c, r, r);
  Pen(p, kBrown, 2.2);
  // The handle starts 0.75 r along the diagonal, inside the rim, and runs out to 1.9 r.
  p.drawLine(QPointF(c.x() + r * 0.75, c.y() + r * 0.75), QPointF(c.x() + r * 1.9, c.y() + r * 1.9));
}

void Pencil(QPainter &p, const QPointF &tip, qreal len, const QColor &body = kOrange) {
  // save and restore confine the translate and rotate to the pencil, so later drawing in the same
  // glyph uses the plain grid.
  p.save();
  p.translate(tip);
  // After the translate the tip is at the origin. Rotating by -45 degrees turns the +x axis up and
  // to the right, so the pencil runs diagonally up-right from the tip for len units.
  p.rotate(-45);
  Pen(p, body.darker(160), 0.6);
  p.setBrush(body);
  p.drawRect(QRectF(2.2, -1.2, len - 2.2, 2.4));
  p.setBrush(QColor(240, 210, 170));
  // The wooden cone fills the first 2.2 units and the eraser band covers the last 1.2, over the
  // body's end.
  p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(2.2, -1.2), QPointF(2.2, 1.2)}));
  p.setBrush(kRed.lighter(130));
  p.drawRect(QRectF(len - 1.2, -1.2, 1.2, 2.4));
  p.restore();
}

// Any state other than 1 or 2 leaves the box empty, just as 0 does.
void CheckBox(QPainter &p, const QRectF &r, int state /*0 none, 1 checked, 2 inverted*/) {
  Pen(p, kGrey, 0.9);
  p.setBrush(kWhite);
  p.drawRoundedRect(r, 1, 1);
  // The check's scale is a sixth of the box width: about 1.83 for the 11-unit boxes.
  if (state == 1) Check(p, r.center(), r.width() / 6, kBlue, 1.4);
  if (state == 2) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // A centred square covering 44% of each side, leaving 28% margins: 4.84 units inside an
    // 11-unit box.
    p.drawRect(QRectF(r.left() + r.width() * 0.28, r.top() + r.height() * 0.28, r.width() * 0.44,
                      r.height() * 0.44));
  }
}

void CircularArrow(QPainter &p, const QPointF &c, qreal r, const QColor &col, qreal w = 1.6) {
  Pen(p, col, w);
  p.setBrush(Qt::NoBrush);
  // The arc starts at 60 degrees and sweeps 270 counter-clockwise, leaving a 90-degree gap at the
  // upper right.
  p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60 * 16, 270 * 16);
  // The head sits at the arc's starting point, 60 degrees round the circle: cos 60 = 0.5 and sin
  // 60 ≈ 0.866. The y offset is subtracted because screen y grows downward.
  const QPointF end(c.x() + r * 0.5, c.y() - r * 0.866);
  p.setPen(Qt::NoPen);
  p.setBrush(col);
  p.drawPolygon(QPolygonF({QPointF(end.x() + 2.6, end.y() - 0.4), QPointF(end.x() - 0.6, end.y() - 2.2),
                           QPointF(end.x() - 0.2, end.y() + 1.8)}));
}

void Clipboard(QPainter &p) {
  Pen(p, kBrown.darker(130), 0.9);
  p.setBrush(kBrown.lighter(150));
  p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1.2, 1.2);
  // The page goes over the board, and the clip is drawn last so it overlaps the page's top edge.
  Page(p, QRectF(4.5, 4.5, 7, 9));
  Pen(p, kDarkGrey, 0.9);
  p.setBrush(kLightGrey);
  p.drawRoundedRect(QRectF(5.5, 1.5, 5, 2.5), 0.8, 0.8);
}

void Bars(QPainter &p, const QColor &col, int n, qreal top, qreal gap) {
  Pen(p, col, 1.6);
  // n horizontal strokes from x 3 to 13, spaced gap apart from top. With n = 3, top = 4 and gap =
  // 4 they land at y 4, 8 and 12.
  for (int i = 0; i < n; ++i) p.drawLine(QPointF(3, top + i * gap), QPointF(13, top + i * gap));
}

void Floppy(QPainter &p, const QColor &body = kBlue) {
  Pen(p, body.darker(150), 0.9);
  p.setBrush(body);
  QPainterPath path;
  path.moveTo(2, 2);
  // The top-right corner is cut off from (12, 2) to (14, 4).
  path.lineTo(12, 2);
  path.lineTo(14, 4);
  path.lineTo(14, 14);
  path.lineTo(2, 14);
  path.closeSubpath();
  p.drawPath(path);
  p.setBrush(kWhite);
  // A white shutter at the top, then a light grey label at the bottom.
  p.drawRect(QRectF(4.5, 2, 6.5, 4));
  p.setBrush(kLightGrey);
  p.drawRect(QRectF(4, 9, 8, 5));
}

void Play(QPainter &p, const QColor &col, qreal dx = 0) {
  // dx shifts the whole triangle sideways without changing its shape.
  Triangle(p, QPointF(4 + dx, 2.5), QPointF(13 + dx, 8), QPointF(4 + dx, 13.5), col);
}

void BestFit(QPainter &p, const QColor &col) {
  Pen(p, kDarkGrey, 1.2);
  p.drawLine(QPointF(1.5, 3), QPointF(1.5, 13));
  p.drawLine(QPointF(14.5, 3), QPointF(14.5, 13));
  // Two arrows run from the centre out toward the left and right bars.
  Arrow(p, QPointF(8, 8), QPointF(3, 8), col, 1.6);
  Arrow(p, QPointF(8, 8), QPointF(13, 8), col, 1.6);
}

void Funnel(QPainter &p) {
  Pen(p, kDarkBlue, 0.9);
  p.setBrush(kLightBlue);
  // A wide top edge tapers to a spout whose bottom slants from y 13.5 on the right to 12 on the
  // left.
  p.drawPolygon(QPolygonF({QPointF(2, 3), QPointF(14, 3), QPointF(9.5, 8.5), QPointF(9.5, 13.5),
                           QPointF(6.5, 12), QPointF(6.5, 8.5)}));
}

void InfoCircle(QPainter &p, const QPointF &c, qreal r, const QColor &col) {
  Pen(p, col.darker(140), 0.8);
  p.setBrush(col);
  p.drawEllipse(c, r, r);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  // The mark's dot and stem are white and sized by r. For r = 6.5 the dot's radius is 1.04 and the
  // stem is 4.875 tall.
  p.drawEllipse(QPointF(c.x(), c.y() - r * 0.5), r * 0.16, r * 0.16);
  p.drawRoundedRect(QRectF(c.x() - r * 0.13, c.y() - r * 0.2, r * 0.26, r * 0.75), 0.3, 0.3);
}

void Scissors(QPainter &p) {
  Pen(p, kDarkGrey, 1.2);
  // The blades cross above the centre. The red rings are drawn afterwards, so they sit over the
  // blades' lower ends.
  p.drawLine(QPointF(4, 2), QPointF(10.5, 11));
  p.drawLine(QPointF(12, 2), QPointF(5.5, 11));
  p.setBrush(Qt::NoBrush);
  Pen(p, kRed, 1.3);
  p.drawEllipse(QPointF(4.5, 12.5), 2, 2);
  p.drawEllipse(QPointF(11.5, 12.5), 2, 2);
}

void TwoPages(QPainter &p, const QColor &back, const QColor &front) {
  // The back page is drawn first, and the front page goes over it, offset by (4, 3).
  Page(p, QRectF(2, 1.5, 8, 10), back);
  Page(p, QRectF(6, 4.5, 8, 10), front);
}

void Undo(QPainter &p, bool redo) {
  p.save();
  if (redo) {
    // translate(16, 0) followed by scale(-1, 1) maps x to 16 - x, mirroring the undo drawing
    // within the same 16-unit grid to give redo.
    p.translate(16, 0);
    p.scale(-1, 1);
  }
  Pen(p, kBlue, 1.8);
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(4, 6);
  path.lineTo(10, 6);
  path.cubicTo(15, 6, 15, 13, 10, 13);
  path.lineTo(6, 13);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  // The head points left to x 1.5, ahead of the path's start at x 4.
  p.drawPolygon(QPolygonF({QPointF(1.5, 6), QPointF(5.5, 2.5), QPointF(5.5, 9.5)}));
  p.restore();
}

// ---- the lists ----------------------------------------------------------------------

std::vector<Glyph> SQLObjectTypeGlyphs() {
  // Each entry's position is its index in the list and matches TSQLObjectTypeImage. Inserting or
  // reordering entries shifts every later index that callers use.
  return {
      [](QPainter &p) { Server(p); },                                            // 0 server
      [](QPainter &p) { Folder(p, false); },                                     // 1 folder
      [](QPainter &p) { Folder(p, true); },                                      // 2 open folder
      [](QPainter &p) { Drum(p, QRectF(2.5, 1.5, 11, 13), kLightGrey.darker(115)); },  // 3 database
      [](QPainter &p) { Grid(p, QRectF(1.5, 2.5, 13, 11), kBlue); },             // 4 table
      [](QPainter &p) {                                                          // 5 view
        // The grid is shortened to leave room below it for two white rings joined by a short bar.
        Grid(p, QRectF(1.5, 1.5, 12, 10), kTeal);
        Pen(p, kDarkGrey, 1);
        p.setBrush(kWhite);
        p.drawEllipse(QPointF(7, 12.5), 2, 2);
        p.drawEllipse(QPointF(12, 12.5), 2, 2);
        p.drawLine(QPointF(9, 12.5), QPointF(10, 12.5));
      },
      [](QPainter &p) {                                                          // 6 column
        Pen(p, kGrey, 0.8);
        p.setBrush(kWhite);
        p.drawRect(QRectF(4.5, 1.5, 7, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(5, 2, 6, 3));
        Pen(p, kLightBlue, 0.8);
        // Three light rows under a blue header band, on a narrow white strip.
        for (qreal y : {7.5, 10.0, 12.5}) p.drawLine(QPointF(6, y), QPointF(10, y));
      },
      [](QPainter &p) { Key(p, QPointF(1.5, 4), 1.45, kYellow); },               // 7 key column
      [](QPainter &p) {                                                          // 8 index
        Pen(p, kDarkGreen, 1.6);
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(2, 3 + i * 3.3), QPointF(7 + i * 2, 3 + i * 3.3));
        Arrow(p, QPointF(13, 2.5), QPointF(13, 14), kDarkBlue, 1.4);
      },
      [](QPainter &p) { Gear(p, QPointF(8, 8), 6.5, kGrey); },                  // 9 routine
      [](QPainter &p) {                                                          // 10 sequence
        p.setPen(Qt::NoPen);
        const QColor shades[] = {kLightBlue, kBlue, kDarkBlue};
        for (int i = 0; i < 3; ++i) {
          p.setBrush(shades[i]);
          // The bars step right by 4.6 and grow 3.5 taller each time. Their tops are at 10, 6.5
          // and 3 and their heights 4.5, 8 and 11.5, so all end on the baseline at y 14.5.
          p.drawRect(QRectF(1.5 + i * 4.6, 10 - i * 3.5, 4, 4.5 + i * 3.5));
        }
        Pen(p, kDarkGrey, 0.8);
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
      },
      [](QPainter &p) {                                                          // 11 connected database
        // The same drum as entry 3, in a lighter blue, with a green check badge at the lower
        // right.
        Drum(p, QRectF(2.5, 1.5, 11, 13), kBlue.lighter(115));
        Badge(p, QPointF(12, 12), kGreen);
        Check(p, QPointF(12, 12), 0.9, kWhite, 1.1);
      },
      [](QPainter &p) {                                                          // 12 package
        Pen(p, kBrown.darker(140), 0.8);
        p.setBrush(kBrown.lighter(160));
        // The top, left and right faces of a box, each a darker shade, with the top drawn first.
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 4.5), QPointF(8, 7.5), QPointF(1.5, 4.5)}));
        p.setBrush(kBrown.lighter(120));
        p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 7.5), QPointF(8, 14.5), QPointF(1.5, 11.5)}));
        p.setBrush(kBrown);
        p.drawPolygon(QPolygonF({QPointF(14.5, 4.5), QPointF(8, 7.5), QPointF(8, 14.5), QPointF(14.5, 11.5)}));
      },
      [](QPainter &p) {                                                          // 13 valid routine
        Gear(p, QPointF(7, 7), 6, kGrey);
        Badge(p, QPointF(12, 12), kGreen);
        Check(p, QPointF(12, 12), 0.9, kWhite, 1.1);
      },
      [](QPainter &p) {                                                          // 14 invalid routine
        Gear(p, QPointF(7, 7), 6, kGrey);
        Badge(p, QPointF(12, 12), kRed);
        Cross(p, QPointF(12, 12), 1.5, kWhite, 1.1);
      },
  };
}

std::vector<Glyph> StatusBarGlyphs() {
  // Entry positions match TStatusBarImage.
  return {
      [](QPainter &p) { Pencil(p, QPointF(2, 14), 14); },                        // 0 modified
      [](QPainter &p) {                                                          // 1 done
        Pen(p, kDarkGreen, 0.8);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        Check(p, QPointF(8, 8), 1.5, kWhite, 1.8);
      },
      [](QPainter &p) {                                                          // 2 running
        Pen(p, kBlue.darker(130), 0.8);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        // Triangle outlines with a darker shade of its fill, so the white triangle gets a grey
        // edge.
        Triangle(p, QPointF(6, 4.5), QPointF(11.5, 8), QPointF(6, 11.5), kWhite);
      },
      [](QPainter &p) {                                                          // 3 failed
        Pen(p, kDarkRed, 0.8);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        Cross(p, QPointF(8, 8), 2.8, kWhite, 1.8);
      },
      [](QPainter &p) {                                                          // 4 update available
        Pen(p, kDarkGrey, 1.2);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(2, 10), QPointF(2, 14), QPointF(14, 14), QPointF(14, 10)}));
        // An open tray, with the arrow pointing down into it.
        Arrow(p, QPointF(8, 1.5), QPointF(8, 12), kGreen, 2.0);
      },
      [](QPainter &p) { TwoPages(p, kLightGrey, kLightBlue); },                 // 5 copying
      [](QPainter &p) { Clipboard(p); },                                         // 6 clipboard
  };
}

std::vector<Glyph> Form16Glyphs() {
  // Entry positions match TForm16Image.
  return {
      [](QPainter &p) {                                                          // 0 vendor library
        Folder(p, true);
        // A small gear at the lower right of the open folder.
        Gear(p, QPointF(11.5, 11.5), 3.6, kGrey);
      },
      [](QPainter &p) { Triangle(p, QPointF(8, 3), QPointF(14, 12), QPointF(2, 12), kBlue); },   // 1 up
      [](QPainter &p) { Triangle(p, QPointF(8, 13), QPointF(2, 4), QPointF(14, 4), kBlue); },    // 2 down
      [](QPainter &p) { CheckBox(p, QRectF(2.5, 2.5, 11, 11), 1); },             // 3 select all
      [](QPainter &p) { CheckBox(p, QRectF(2.5, 2.5, 11, 11), 2); },             // 4 invert
      [](QPainter &p) { CheckBox(p, QRectF(2.5, 2.5, 11, 11), 0); },             // 5 select none
      [](QPainter &p) {                                                          // 6 connection group
        Drum(p, QRectF(1.5, 1.5, 9, 11), kBlue.lighter(130));
        Pen(p, kDarkGrey, 1.2);
        p.drawLine(QPointF(10, 13), QPointF(15, 13));
        p.setBrush(kOrange);
        // A short line and an orange block to the right of the smaller drum.
        p.drawRect(QRectF(11, 11, 3, 4));
      },
      [](QPainter &p) { InfoCircle(p, QPointF(8, 8), 6.5, kBlue); },             // 7 information
      [](QPainter &p) { Arrow(p, QPointF(14, 8), QPointF(2, 8), kDarkBlue, 2.0); },   // 8 search backward
      [](QPainter &p) { Arrow(p, QPointF(2, 8), QPointF(14, 8), kDarkBlue, 2.0); },   // 9 search forward
      [](QPainter &p) {                                                          // 10 clear
        Pen(p, kGrey, 0.9);
        p.setBrush(kLightGrey);
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 1.5, 1.5);
        Cross(p, QPointF(8, 8), 2, kRed, 1.5);
      },
      [](QPainter &p) {                                                          // 11 whole word
        Pen(p, kDarkGrey, 1.2);
        p.drawPolyline(QPolygonF({QPointF(1.5, 10), QPointF(1.5, 13.5), QPointF(14.5, 13.5), QPointF(14.5, 10)}));
        // The text box is the upper 12 units, leaving the bracket below free. The font is 10 grid
        // units tall.
        Text(p, QRectF(0, 0, 16, 12), QStringLiteral("ab"), kDarkBlue, 10);
      },
      [](QPainter &p) {                                                          // 12 match case
        Pen(p, kLightGrey, 0.8);
        p.setBrush(QColor(235, 240, 250));
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
        // A faint rounded box sits behind the text.
        Text(p, QRectF(0, 1, 16, 14), QStringLiteral("Aa"), kDarkBlue, 10);
      },
      [](QPainter &p) { CircularArrow(p, QPointF(8, 8.5), 5, kDarkGreen); },     // 13 wrap around
      [](QPainter &p) { Magnifier(p, QPointF(6.5, 6.5), 4.3); },                  // 14 find mode
      [](QPainter &p) {                                                          // 15 replace mode
        Magnifier(p, QPointF(5.5, 5.5), 3.8);
        // The pencil's tip is at (7.5, 15), and the pencil runs up-right across the smaller
        // magnifier.
        Pencil(p, QPointF(7.5, 15), 9.5);
      },
      [](QPainter &p) { Cross(p, QPointF(8, 8), 4.5, kDarkGrey, 2.0); },         // 16 close
  };
}

std::vector<Glyph> QueryEditorToolbarGlyphs() {
  // Entry positions match TQueryEditorToolbarImage.
  return {
      [](QPainter &p) {                                                          // 0 new query
        Page(p, QRectF(2.5, 1.5, 10, 13));
        PlusBadge(p, QPointF(12, 12));
      },
      [](QPainter &p) {                                                          // 1 load
        Folder(p, true);
        // The arrow points upward, out of the folder.
        Arrow(p, QPointF(12, 14), QPointF(12, 2.5), kGreen, 1.6);
      },
      [](QPainter &p) { Floppy(p); },                                            // 2 save
      [](QPainter &p) {                                                          // 3 find / replace
        Page(p, QRectF(1.5, 1.5, 10, 13));
        PageLines(p, QRectF(1.5, 1.5, 10, 13));
        // A magnifier over the page's lower right.
        Magnifier(p, QPointF(9.5, 9.5), 3.2);
      },
      [](QPainter &p) { Play(p, kGreen); },                                      // 4 execute as query
      [](QPainter &p) {                                                          // 5 execute as batch
        Triangle(p, QPointF(1.5, 3), QPointF(8.5, 8), QPointF(1.5, 13), kGreen);
        // The second triangle starts at x 7.5, before the first one's tip at 8.5, so the two
        // overlap.
        Triangle(p, QPointF(7.5, 3), QPointF(14.5, 8), QPointF(7.5, 13), kGreen);
      },
      [](QPainter &p) {                                                          // 6 execute as script
        Page(p, QRectF(1.5, 1.5, 10, 13));
        PageLines(p, QRectF(1.5, 1.5, 10, 13));
        // The triangle reaches past the page's right edge, out to x 15.
        Triangle(p, QPointF(8, 7), QPointF(15, 11), QPointF(8, 15), kGreen);
      },
      [](QPainter &p) {                                                          // 7 cancel
        Pen(p, kDarkRed, 0.8);
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(3, 3, 10, 10), 1.5, 1.5);
      },
      [](QPainter &p) { BestFit(p, kBlue); },                                    // 8 best fit
      [](QPainter &p) {                                                          // 9 special characters
        // Two stems joined by a top bar, with a filled oval to the left of the first stem.
        Pen(p, kDarkGrey, 1.3);
        p.drawLine(QPointF(9, 2), QPointF(9, 14));
        p.drawLine(QPointF(12.5, 2), QPointF(12.5, 14));
        p.drawLine(QPointF(6, 2), QPointF(13.5, 2));
        p.setPen(Qt::NoPen);
        p.setBrush(kDarkGrey);
        p.drawEllipse(QPointF(6, 5.3), 3.2, 3.3);
      },
      [](QPainter &p) {                                                          // 10 refresh completion
        Pen(p, kGrey, 0.8);
        p.setBrush(kWhite);
        p.drawRect(QRectF(1.5, 1.5, 9, 9));
        Pen(p, kBlue, 1.1);
        for (qreal y : {4.0, 6.5, 9.0}) p.drawLine(QPointF(3, y), QPointF(9, y));
        // A small list box with a circular arrow at its lower right.
        CircularArrow(p, QPointF(11, 11), 3.3, kGreen, 1.4);
      },
      [](QPainter &p) { Scissors(p); },                                          // 11 cut
      [](QPainter &p) { TwoPages(p, kWhite, kWhite); },                          // 12 copy
      [](QPainter &p) {                                                          // 13 paste
        Clipboard(p);
        // A light blue page laid over the clipboard's lower right.
        Page(p, QRectF(7, 6.5, 8, 9), kLightBlue);
      },
      [](QPainter &p) { Undo(p, false); },                                       // 14 undo
      [](QPainter &p) { Undo(p, true); },                                        // 15 redo
      [](QPainter &p) {                                                          // 16 comment
        Pen(p, kDarkGreen, 1.5);
        p.drawLine(QPointF(2, 13), QPointF(6, 3));
        // Two slanted green strokes, with two grey lines to their right.
        p.drawLine(QPointF(6, 13), QPointF(10, 3));
        Pen(p, kGrey, 1.2);
        p.drawLine(QPointF(11, 8), QPointF(15, 8));
        p.drawLine(QPointF(11, 11), QPointF(14, 11));
      },
      [](QPainter &p) {                                                          // 17 export
        Grid(p, QRectF(1.5, 1.5, 10, 10), kBlue);
        // An orange arrow below the grid, pointing right.
        Arrow(p, QPointF(7, 13), QPointF(15, 13), kOrange, 1.6);
      },
      [](QPainter &p) {                                                          // 18 save as
        Floppy(p, kPurple);
        // A purple floppy with a pencil across it.
        Pencil(p, QPointF(7, 15), 9);
      },
  };
}

std::vector<Glyph> DataViewerToolbarGlyphs() {
  // Entry positions match TDataViewerToolbarImage.
  return {
      [](QPainter &p) { CircularArrow(p, QPointF(8, 8.5), 5.2, kBlue, 1.8); },  // 0 refresh
      [](QPainter &p) { Funnel(p); },                                            // 1 filter
      [](QPainter &p) {                                                          // 2 edit mode
        Grid(p, QRectF(1.5, 1.5, 11, 10), kBlue);
        // A pencil across the lower part of the grid.
        Pencil(p, QPointF(6, 15), 10);
      },
      [](QPainter &p) { BestFit(p, kDarkGreen); },                               // 3 best fit
  };
}

std::vector<Glyph> ObjectBrowserToolbarGlyphs() {
  // Entry positions match TObjectBrowserToolbarImage. The list is 24 pixels, so at 1x MakeIcon
  // scales each glyph by 1.5.
  return {
      [](QPainter &p) {                                                          // 0 new database connection
        Drum(p, QRectF(2, 1.5, 10, 12), kBlue.lighter(120));
        PlusBadge(p, QPointF(12, 12));
      },
      [](QPainter &p) {                                                          // 1 data definitions
        Page(p, QRectF(1.5, 1.5, 10, 13), QColor(250, 245, 225));
        PageLines(p, QRectF(1.5, 1.5, 10, 13), kBrown.lighter(130));
        // A gear at the lower right of the cream page.
        Gear(p, QPointF(11.5, 11.5), 3.8, kGrey);
      },
      [](QPainter &p) {                                                          // 2 new SQL editor
        Page(p, QRectF(1.5, 1.5, 10, 13));
        PageLines(p, QRectF(1.5, 1.5, 10, 13), kBlue, 4);
        Pencil(p, QPointF(8, 15), 9);
      },
      [](QPainter &p) {                                                          // 3 menu
        Bars(p, kDarkGrey, 3, 4, 4);
      },
      [](QPainter &p) { InfoCircle(p, QPointF(8, 8), 6.5, kBlue); },             // 4 about
      [](QPainter &p) {                                                          // 5 check for updates
        CircularArrow(p, QPointF(8, 8.5), 5.5, kGreen, 1.6);
        // A downward arrow inside the circular arrow.
        Arrow(p, QPointF(8, 4.5), QPointF(8, 11.5), kDarkBlue, 1.3);
      },
      [](QPainter &p) {                                                          // 6 new server
        Server(p);
        PlusBadge(p, QPointF(12, 12));
      },
  };
}

std::vector<Glyph> MainMenuBarGlyphs() {
  // Entry positions match TMainMenuBarImage; this is a 24-pixel list as well.
  return {
      [](QPainter &p) { Folder(p, false); },                                     // 0 file
      [](QPainter &p) { Pencil(p, QPointF(2, 14), 14, kBlue); },                 // 1 edit
      [](QPainter &p) {                                                          // 2 window
        Pen(p, kDarkGrey, 0.9);
        p.setBrush(kWhite);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(kBlue);
        // A blue title band along the window's top.
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
      },
      [](QPainter &p) {                                                          // 3 help
        Pen(p, kDarkBlue, 0.8);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        // The 16-unit text box centres the question mark over the disk.
        Text(p, QRectF(0, 0, 16, 16), QStringLiteral("?"), kWhite, 11);
      },
  };
}

void Fill(TImageList &aList, const std::vector<Glyph> &aGlyphs) {
  // Each glyph is rendered at the list's width and appended, so the vector's order becomes the
  // list's indexes. Calling Fill again on a filled list would append a second copy after the
  // first.
  for (const Glyph &g : aGlyphs) aList.Add(MakeIcon(aList.Width(), g));
}

}  // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  // Adds one resource file per size, each registered with its square size, so QIcon can choose
  // among them by the size requested.
  for (const int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/zelqo-%1.png").arg(size), QSize(size, size));
  return icon;
}

TdmImages::TdmImages(QObject *aOwner) : QObject(aOwner) {
  setObjectName(QStringLiteral("dmImages"));
  // The window icon is set application-wide, through QGuiApplication's static setter, rather than
  // on any single window.
  QGuiApplication::setWindowIcon(ApplicationIcon());
  // The lists are filled in the same order Lists() returns them. Each is filled exactly once, so
  // every list holds exactly its glyph count.
  Fill(imgMainMenuBar24, MainMenuBarGlyphs());
  Fill(imgToolbarQueryEditor, QueryEditorToolbarGlyphs());
  Fill(imgToolbarDataViewer, DataViewerToolbarGlyphs());
  Fill(imgForm16, Form16Glyphs());
  Fill(imgStatusBar, StatusBarGlyphs());
  Fill(imgSQLObjectType, SQLObjectTypeGlyphs());
  Fill(imgToolbarObjectBrowser, ObjectBrowserToolbarGlyphs());
  // Published last, so code that reaches the lists through dmImages always finds them filled.
  dmImages = this;
}

TdmImages::~TdmImages() {
  // Only clears the pointer when it still refers to this instance.
  if (dmImages == this) dmImages = nullptr;
}

// The pointers point into this object and stay valid only while it lives.
std::vector<const TImageList *> TdmImages::Lists() const {
  return {&imgMainMenuBar24, &imgToolbarQueryEditor, &imgToolbarDataViewer, &imgForm16,
          &imgStatusBar,     &imgSQLObjectType,      &imgToolbarObjectBrowser};
}

/*
 * Paints every `Picture` with QPainter on a 64 by 64 grid that `Picture_pixmap` scales to the size
 * asked for. `paint` picks the drawing for a picture. `Picture_icon` gathers several sizes into
 * one QIcon, and `Picture_ofLock` maps a lock flag to its picture. Each pixmap starts transparent
 * and gets its own painter, so a drawing may leave the painter's pen, brush or transform changed
 * without affecting the next picture.
 */
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "core/Status.h"

namespace {

// Everything is drawn on a 64 by 64 grid and scaled.
constexpr double GRID = 64.0;

const QColor INK(0x20, 0x2a, 0x36);
const QColor LIVE(0x2e, 0x9e, 0x4f);
const QColor DEAD(0x8a, 0x90, 0x98);
const QColor ALARM(0xd0, 0x32, 0x2b);
const QColor LOCK(0x1f, 0x6f, 0xc4);
const QColor PAPER(0xff, 0xff, 0xff);

// The chord keyboard seen from above: a body with three rows of keys.
void paintKeyboard(QPainter& p, const QColor& body)
{
    p.setPen(QPen(INK, 3));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 14, 56, 38), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(PAPER);
    const int columns[3] = {4, 3, 4};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < columns[row]; ++column) {
            // Centres each row on x = 32 with keys 10 wide and 13 apart. For the four-key rows, x
            // = 32 - 26 + 1.5 + 13·column gives 7.5, 20.5, 33.5 and 46.5. The three-key row starts
            // at 14, so it sits half a key in. The rows fall at y 20, 30.5 and 41, inside the
            // body's 14 to 52.
            const double x = 32 - columns[row] * 6.5 + column * 13 + 1.5;
            p.drawRoundedRect(QRectF(x, 20 + row * 10.5, 10, 7), 2, 2);
        }
}

// A lock: a letter on a coloured square.
void paintLetter(QPainter& p, const QString& letter)
{
    p.setPen(QPen(INK, 3));
    p.setBrush(LOCK);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    QFont font;
    font.setBold(true);
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(PAPER);
    p.drawText(QRectF(0, 2, GRID, GRID), Qt::AlignCenter, letter);
}

// An arrow from the centre towards `angle` degrees (0 right, 90 up).
void paintArrow(QPainter& p, double angle)
{
    p.translate(32, 32);
    // The arrow path points right, with its tip at (26, 0). The rotation is negated because the
    // painter's y axis points down, so 90 turns the tip up and 270 turns it down. The transform is
    // not undone, which is harmless because the painter is discarded after one picture.
    p.rotate(-angle);
    QPainterPath arrow;
    arrow.moveTo(26, 0);
    arrow.lineTo(4, -22);
    arrow.lineTo(4, -9);
    arrow.lineTo(-24, -9);
    arrow.lineTo(-24, 9);
    arrow.lineTo(4, 9);
    arrow.lineTo(4, 22);
    arrow.closeSubpath();
    p.setPen(QPen(INK, 3));
    p.setBrush(LIVE);
    p.drawPath(arrow);
}

void paintFolder(QPainter& p)
{
    p.setPen(QPen(INK, 3));
    p.setBrush(QColor(0xe8, 0xb8, 0x3a));
    QPainterPath folder;
    folder.moveTo(4, 14);
    folder.lineTo(24, 14);
    folder.lineTo(30, 20);
    folder.lineTo(60, 20);
    folder.lineTo(60, 54);
    folder.lineTo(4, 54);
    folder.closeSubpath();
    p.drawPath(folder);
}

void paintRefresh(QPainter& p)
{
    p.setPen(QPen(LIVE, 8, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // QPainter arcs take sixteenths of a degree. This arc starts at 100° and sweeps 290°
    // anticlockwise, ending at 30° and leaving a 70° gap at the upper right, where the arrow head
    // below is drawn.
    p.drawArc(QRectF(12, 12, 40, 40), 100 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(30, 2);
    head.lineTo(44, 12);
    head.lineTo(30, 22);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(LIVE);
    p.drawPath(head);
}

// A clock face: how long a chord is held before it repeats.
void paintDelay(QPainter& p)
{
    p.setPen(QPen(INK, 4));
    p.setBrush(PAPER);
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.drawLine(QPointF(32, 32), QPointF(32, 14));
    p.drawLine(QPointF(32, 32), QPointF(46, 38));
}

// Three chevrons: how fast a held chord repeats.
void paintSpeed(QPainter& p)
{
    p.setPen(QPen(INK, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 3; ++i) {
        const double x = 8 + i * 16;
        p.drawPolyline(QPolygonF({QPointF(x, 16), QPointF(x + 16, 32), QPointF(x, 48)}));
    }
}

void paint(QPainter& p, Picture picture)
{
    switch (picture) {
    case PICTURE_CONNECTED: paintKeyboard(p, LIVE); break;
    case PICTURE_DISCONNECTED:
        paintKeyboard(p, DEAD);
        p.setPen(QPen(ALARM, 7, Qt::SolidLine, Qt::RoundCap));
        // A red stroke from the lower left to the upper right crosses out the grey keyboard.
        p.drawLine(QPointF(10, 58), QPointF(54, 8));
        break;
    case PICTURE_CAPS_LOCK: paintLetter(p, "A"); break;
    case PICTURE_FUNC_LOCK: paintLetter(p, "F"); break;
    case PICTURE_NUM_LOCK: paintLetter(p, "1"); break;
    case PICTURE_KSHIFT_LOCK: paintLetter(p, "K"); break;
    case PICTURE_SETUP: paintKeyboard(p, LOCK); break;
    case PICTURE_DELAY: paintDelay(p); break;
    case PICTURE_SPEED: paintSpeed(p); break;
    case PICTURE_BROWSE: paintFolder(p); break;
    case PICTURE_REFRESH: paintRefresh(p); break;
    case PICTURE_SELECT: paintArrow(p, 0); break;
    case PICTURE_UNSELECT: paintArrow(p, 180); break;
    case PICTURE_UP: paintArrow(p, 90); break;
    case PICTURE_DOWN: paintArrow(p, 270); break;
    }
}

} // namespace

QPixmap Picture_pixmap(Picture picture, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A scale of size / 64 makes every grid coordinate work at any size. For example, 16 pixels
    // draws everything at a quarter of its grid size.
    p.scale(size / GRID, size / GRID);
    paint(p, picture);
    return pixmap;
}

QIcon Picture_icon(Picture picture)
{
    QIcon icon;
    // The usual tray and button sizes are each painted at their own size, not scaled from one
    // bitmap, so small sizes stay sharp.
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(Picture_pixmap(picture, size));
    return icon;
}

Picture Picture_ofLock(int lockFlag)
{
    switch (lockFlag) {
    case LOCK_CAPS: return PICTURE_CAPS_LOCK;
    case LOCK_FUNC: return PICTURE_FUNC_LOCK;
    case LOCK_NUM: return PICTURE_NUM_LOCK;
    case LOCK_KSHIFT: return PICTURE_KSHIFT_LOCK;
    // Any value other than the four lock flags, including several flags combined, gets the
    // disconnected picture.
    default: return PICTURE_DISCONNECTED;
    }
}

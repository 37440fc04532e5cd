/*
 * Draws every pane image and the program's icon in code, out of QPainter paths, rectangles and
 * gradients. Paint makes a transparent image of the size asked for, switches on antialiasing,
 * scales the painter from the grid to pixels and runs one drawing function on it. PaneImagePicture
 * picks that function by image number, and PaneImageIcons and ApplicationIcon put several sizes of
 * a picture into one QIcon. Some pictures are built on others: the up item is the folder plus an
 * arrow, the voice page is the page plus a wave, and the locked image is the voice page plus a
 * padlock. Pen and brush are not reset between these steps, so each one sets its own before it
 * draws.
 */
#include "pane_icons.h"

#include <array>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "pane_images.h"

namespace vp::ui {
namespace {

// Every picture is drawn on a 32 x 32 grid and scaled by the painter.
constexpr qreal kGrid = 32.0;

// The outline pen colour shared by the page, drive, floppy, CD-ROM, removable and locked pictures.
const QColor kOutline(60, 60, 70);

// The back with its tab is drawn first and the front panel over it from y = 13, so the tab and a
// strip of the back between y = 10.5 and 13 stay visible above the front.
void DrawFolder(QPainter& p) {
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(14, 10.5);
    back.lineTo(29, 10.5);
    back.lineTo(29, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(230, 180, 60));
    p.drawPath(back);
    // Start and end share x, so the colour changes only from top to bottom; the front keeps the
    // pen set for the back as its outline.
    QLinearGradient front(0, 13, 0, 27);
    front.setColorAt(0, QColor(255, 222, 120));
    front.setColorAt(1, QColor(240, 190, 70));
    p.setBrush(front);
    p.drawRect(QRectF(3, 13, 26, 13));
}

// The outline cuts the corner from (20, 3) to (26, 9). The fold path is left open, so its fill
// covers the whole triangle while the pen strokes only its two straight edges.
void DrawPage(QPainter& p, const QColor& paper) {
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(paper);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(20, 3);
    corner.lineTo(20, 9);
    corner.lineTo(26, 9);
    p.setBrush(QColor(210, 210, 215));
    p.drawPath(corner);
}

// Eight bars, one per height, start at x = 9 and step 2 units, so the last one ends at 24.4,
// inside the page edge at 26. Each bar is centred on y = 19: a height of 14 spans y 12 to 26. With
// no pen, the bars are filled only.
void DrawWave(QPainter& p) {
    // A sound wave: bars of a recording's level.
    const qreal heights[] = {4, 9, 14, 8, 12, 5, 10, 3};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 100, 200));
    for (int i = 0; i < 8; ++i) {
        const qreal x = 9 + i * 2.0;
        p.drawRoundedRect(QRectF(x, 19 - heights[i] / 2, 1.4, heights[i]), 0.6, 0.6);
    }
}

// The arrow's tip is at (16, 12) and its shaft is 6 units wide. Its foot at y = 25 stays inside
// the folder's front, which ends at y = 26.
void DrawUp(QPainter& p) {
    DrawFolder(p);
    QPainterPath arrow;
    arrow.moveTo(16, 12);
    arrow.lineTo(23, 19);
    arrow.lineTo(19, 19);
    arrow.lineTo(19, 25);
    arrow.lineTo(13, 25);
    arrow.lineTo(13, 19);
    arrow.lineTo(9, 19);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 100, 30), 1));
    p.setBrush(QColor(70, 180, 80));
    p.drawPath(arrow);
}

void DrawVoice(QPainter& p) {
    DrawPage(p, QColor(235, 244, 255));
    DrawWave(p);
}

// Five grey text lines at y = 13, 16.2, 19.4, 22.6 and 25.8; the last one stops at x = 18 instead
// of 23, like the end of a paragraph.
void DrawFile(QPainter& p) {
    DrawPage(p, Qt::white);
    p.setPen(QPen(QColor(150, 150, 160), 1.2));
    for (int line = 0; line < 5; ++line) {
        const qreal y = 13 + line * 3.2;
        p.drawLine(QPointF(10, y), QPointF(line == 4 ? 18 : 23, y));
    }
}

// A rounded box shaded from light at the top to dark at the bottom, with a slot line and a green
// light at the right.
void DrawDrive(QPainter& p) {
    QLinearGradient body(0, 11, 0, 24);
    body.setColorAt(0, QColor(215, 215, 220));
    body.setColorAt(1, QColor(150, 150, 160));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 11, 26, 13), 2, 2);
    p.setPen(QPen(QColor(110, 110, 120), 1));
    p.drawLine(QPointF(5, 20), QPointF(20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 60));
    p.drawEllipse(QRectF(23, 18.5, 3, 3));
}

// Each shape covers the one before it: the body with one clipped corner, then the shutter at the
// top, a dark window inside the shutter, and the white label at the bottom.
void DrawFloppy(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(50, 70, 140));
    QPainterPath body;
    body.moveTo(4, 4);
    body.lineTo(25, 4);
    body.lineTo(28, 7);
    body.lineTo(28, 28);
    body.lineTo(4, 28);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(10, 4, 12, 8));
    p.setBrush(QColor(50, 70, 140));
    p.drawRect(QRectF(17, 5.5, 3, 5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 16, 16, 12));
}

void DrawCdRom(QPainter& p) {
    // The gradient's centre and radius of 13 match the disc's ellipse from 3 to 29. Inside ratio
    // 0.2 the first colour is used, so the middle of the disc stays near white.
    QRadialGradient disc(QPointF(16, 16), 13);
    disc.setColorAt(0.2, QColor(245, 245, 250));
    disc.setColorAt(0.6, QColor(190, 220, 240));
    disc.setColorAt(0.8, QColor(240, 200, 230));
    disc.setColorAt(1.0, QColor(200, 200, 210));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(disc);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(13, 13, 6, 6));
    // Without a brush, the centre hole is only a ring drawn over the white hub.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14.5, 14.5, 3, 3));
}

// The connector is drawn before the body. The body reaches x = 22, so it covers the connector's
// left edge from 21 to 22 and the two contacts sit on the part that sticks out.
void DrawRemovable(QPainter& p) {
    // A USB stick lying on its side.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(190, 195, 205));
    p.drawRect(QRectF(21, 12, 8, 8));
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(23, 14, 2, 1.5));
    p.drawRect(QRectF(26, 14, 2, 1.5));
    QLinearGradient body(0, 9, 0, 23);
    body.setColorAt(0, QColor(80, 160, 220));
    body.setColorAt(1, QColor(30, 90, 160));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 9, 19, 14), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 150, 40));
    p.drawEllipse(QRectF(6, 14, 3, 3));
}

void DrawLocked(QPainter& p) {
    DrawVoice(p);
    // A padlock at the lower right.
    p.setPen(QPen(QColor(120, 90, 10), 2));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, so 180 * 16 is half a turn counter-clockwise from
    // three o'clock: the top half of the shackle. The body drawn next from y = 20 hides the lower
    // ends of the arc.
    p.drawArc(QRectF(19, 15, 8, 9), 0, 180 * 16);
    p.setPen(QPen(QColor(120, 90, 10), 1));
    p.setBrush(QColor(240, 190, 40));
    p.drawRoundedRect(QRectF(17, 20, 12, 10), 1.5, 1.5);
    p.setBrush(QColor(90, 60, 0));
    p.drawEllipse(QRectF(22, 23, 2, 2));
}

void DrawRecorder(QPainter& p) {
    // The pocket recorder: a rounded body, a speaker grille, a display and a record key.
    QLinearGradient body(4, 0, 28, 0);
    body.setColorAt(0, QColor(40, 60, 110));
    body.setColorAt(1, QColor(20, 35, 70));
    p.setPen(QPen(QColor(10, 20, 40), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(8, 1.5, 16, 29), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 170, 210));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // A grille of 3 rows by 4 columns of dots: columns at x = 11.2, 13.9, 16.6 and 19.3,
            // rows at y = 4.5, 7 and 9.5.
            p.drawEllipse(QRectF(11.2 + column * 2.7, 4.5 + row * 2.5, 1.4, 1.4));
        }
    }
    p.setBrush(QColor(170, 230, 190));
    p.drawRoundedRect(QRectF(10.5, 12.5, 11, 6), 1, 1);
    p.setPen(QPen(QColor(30, 100, 60), 0.8));
    p.drawLine(QPointF(12, 15.5), QPointF(20, 15.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 40, 40));
    p.drawEllipse(QRectF(13.5, 21.5, 5, 5));
}

QImage Paint(int size, void (*draw)(QPainter&)) {
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    // The fill makes everything outside the drawing transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A factor of size / 32 maps the grid onto the image: for size 64 the factor is 2, so the grid
    // point (16, 16) lands on pixel (32, 32).
    painter.scale(size / kGrid, size / kGrid);
    draw(painter);
    return picture;
}

}  // namespace

// The table's order must match the PaneImage values, because an image number is used directly as
// the index.
QImage PaneImagePicture(int image, int size) {
    // In image-number order: IMG_FOLDER, IMG_UP, IMG_VOICE, IMG_FILE, IMG_DRIVE,
    // IMG_FLOPPY, IMG_CDROM, IMG_REMOVABLE, IMG_LOCKED.
    static constexpr std::array<void (*)(QPainter&), kPaneImageCount> kPainters{
        DrawFolder, DrawUp,    DrawVoice,     DrawFile,  DrawDrive,
        DrawFloppy, DrawCdRom, DrawRemovable, DrawLocked};
    // An out-of-range number such as -1 or 9 fails this test and gets the plain file page.
    const bool known = image >= 0 && image < kPaneImageCount;
    return Paint(size, known ? kPainters[static_cast<std::size_t>(image)] : DrawFile);
}

QList<QIcon> PaneImageIcons() {
    QList<QIcon> icons;
    // One icon for each image number, so an icon's place in the list equals its image number;
    // PaneItemModel looks icons up by that number.
    for (int image = 0; image < kPaneImageCount; ++image) {
        QIcon icon;
        for (int size : {32, 64}) {  // sharp on high-density screens too
            icon.addPixmap(QPixmap::fromImage(PaneImagePicture(image, size)));
        }
        icons.push_back(icon);
    }
    return icons;
}

QImage ApplicationPicture(int size) {
    return Paint(size, DrawRecorder);
}

QIcon ApplicationIcon() {
    QIcon icon;
    // Several sizes in one icon, so Qt can use the nearest one for each place the icon is shown.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(ApplicationPicture(size)));
    }
    return icon;
}

}  // namespace vp::ui

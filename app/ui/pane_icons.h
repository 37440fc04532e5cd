// The pictures of the nine pane images and of the program's own icon, drawn
// by our code with QPainter (no image files): IMG_FOLDER .. IMG_LOCKED in
// image-number order, and the recorder that stands for the program.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace vp::ui {

// One image of the shared list at `size` x `size` pixels, transparent
// around the drawing.
QImage PaneImagePicture(int image, int size = 32);

// The nine images in image-number order.
QList<QIcon> PaneImageIcons();

// The program's icon: a pocket recorder.
QImage ApplicationPicture(int size);
QIcon ApplicationIcon();

}  // namespace vp::ui

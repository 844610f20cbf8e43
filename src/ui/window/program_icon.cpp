#include "window/program_icon.h"

#include <QImage>
#include <QPixmap>

namespace shibei::ui {

QIcon programIcon() {
    const QImage image(QString::fromUtf8(IconResource));
    QIcon icon;
    for (const int side : {32, 16}) {
        // Stretched to the square, as the icon loader of the original platform does.
        icon.addPixmap(QPixmap::fromImage(
            image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    return icon;
}

} // namespace shibei::ui

/*
 * Registers the compiled-in pictures on first use and hands them out as pixmaps or icons, keeping
 * decoded pictures in Qt's application-wide pixmap cache under their resource path.
 */
#include "GuiResources.h"

#include <QImageReader>
#include <QPixmapCache>
#include <QString>
#include <QtGlobal>

void EnsureGuiResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pelmora);
        return true;
    }();
    (void)registered;
}

QPixmap ResourcePixmap(const char* path) {
    EnsureGuiResources();
    const QString name = QString::fromUtf8(path);
    QPixmap pixmap;
    if (QPixmapCache::find(name, &pixmap)) {
        return pixmap;
    }
    QImageReader reader(name, "png");
    reader.setAutoDetectImageFormat(false);
    pixmap = QPixmap::fromImage(reader.read());
    // The cache may drop the picture when it needs room; the next call then decodes it again.
    QPixmapCache::insert(name, pixmap);
    return pixmap;
}

QIcon ResourceIcon(const char* path) {
    return QIcon(ResourcePixmap(path));
}

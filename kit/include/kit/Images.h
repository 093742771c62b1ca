#pragma once

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace lexor::kit {

// An image of the program's resources, always PNG. Qt asks every image
// plugin whether it reads a format named to it, loading each, unless it is
// told not to guess: the built-in PNG reader alone then reads it, and no
// plugin (nor the JPEG library) is loaded at start.
inline QIcon ResourceIcon(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace lexor::kit

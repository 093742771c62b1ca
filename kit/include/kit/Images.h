#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace lexor::kit {

// An image of the program's resources. Naming the format keeps Qt from
// loading every image plugin to guess it, which costs start-up time.
inline QIcon ResourceIcon(const QString& path)
{
    return QIcon(QPixmap(path, "PNG"));
}

}  // namespace lexor::kit

#include "workspace.h"

#include <QDir>
#include <QFileInfo>

namespace Workspace {

QString ospath()
{
    return QDir::fromNativeSeparators(QDir::currentPath());
}

QString newDirName()
{
    return ospath() + QStringLiteral("/cache");
}

QString newWavName()
{
    return ospath() + QStringLiteral("/wavcache");
}

QString newVideoName()
{
    return ospath() + QStringLiteral("/新视频");
}

QString newAssName()
{
    return ospath() + QStringLiteral("/字幕");
}

QString stem(const QString &path)
{
    return QFileInfo(QDir::fromNativeSeparators(path)).completeBaseName();
}

} // namespace Workspace

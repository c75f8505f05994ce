// Resources built into the program file.
#include "platform/sys/resource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Looks only at files directly in the ":/art" resource folder and takes the first whose name,
// without its last extension, equals the name ignoring case. A match that cannot be opened ends
// the search with false; data stays empty on any failure.
bool LoadResourceData(const std::string& name, std::string& data)
{
    data.clear();
    const QString wanted = QString::fromStdString(name);
    const QDir dir(QStringLiteral(":/art"));
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
        if (info.completeBaseName().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = f.readAll();
        data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        return true;
    }
    return false;
}

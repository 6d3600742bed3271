/*
 * Looks up files in the embedded tree as :/lumetra/<type>/<name>. Both steps go through FindEntry,
 * so the type picks a directory and the name a file in it, in any letter case.
 */
#include "platform/resources.h"

#include "base/exception.h"

#include <QDir>
#include <QFile>

namespace lumetra {

namespace {

const QString kRoot = QStringLiteral(":/lumetra");

// Lists the directory and compares each entry, since Qt resource paths are case-sensitive; the
// returned path keeps the stored spelling.
std::optional<QString> FindEntry(const QString& dir, const QString& name, QDir::Filters filter)
{
    const QStringList entries = QDir(dir).entryList(filter);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + QLatin1Char('/') + entry;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> FindResource(const QString& name, const QString& type)
{
    const auto typeDir = FindEntry(kRoot, type, QDir::Dirs);
    if (!typeDir)
        return std::nullopt;
    const auto path = FindEntry(*typeDir, name, QDir::Files);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, which still counts as found, so LoadResource does not
    // throw.
    return file.readAll();
}

QByteArray LoadResource(const QString& name, const QString& type)
{
    auto data = FindResource(name, type);
    if (!data)
        throw Exception(QStringLiteral("Resource %1 not found").arg(name).toStdString());
    return *std::move(data);
}

QStringList ResourceNames(const QString& type)
{
    const auto typeDir = FindEntry(kRoot, type, QDir::Dirs);
    return typeDir ? QDir(*typeDir).entryList(QDir::Files) : QStringList();
}

} // namespace lumetra

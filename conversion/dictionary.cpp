/*
 * Replaces a file with an embedded resource's raw bytes, or decodes the dictionary resource
 * straight from memory, with no file involved.
 */
#include "conversion/dictionary.h"

#include "files/filesystem.h"
#include "platform/resources.h"
#include "files/textfile.h"

#include <QFileInfo>

namespace lumetra {

WrittenFile ExtractResToFile(const QString& ResName, const QString& ResType, const QString& FileName)
{
    return ReplaceFile(QFileInfo(FileName).absoluteFilePath(), LoadResource(ResName, ResType));
}

QString EmbeddedDictionaryText()
{
    return DecodeTextFile(LoadResource(kDictionaryResName, kDictionaryResType));
}

} // namespace lumetra

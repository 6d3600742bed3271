#include "dictionary.h"

#include "filesystem.h"
#include "resources.h"
#include "textbox.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <unistd.h>

namespace lumetra {

namespace {

struct WrittenFile {
    QString path;
    FileHandle file;
};
std::optional<WrittenFile> gWritten;

} // namespace

void ExtractResToFile(const QString& ResName, const QString& ResType, const QString& FileName)
{
    const QByteArray data = LoadResource(ResName, ResType);
    const QString fullPath = QFileInfo(FileName).absoluteFilePath();
    gWritten = WrittenFile{fullPath, ReplaceFile(fullPath, data)};
}

void StartDictionary(TextBox& Memo_PY)
{
    ExtractResToFile(kDictionaryResName, kDictionaryResType, kDictionaryFileName);
    Memo_PY.LoadFromFile(kDictionaryFileName);
}

void DeleteDictionaryFile()
{
    if (!gWritten)
        return;
    const WrittenFile written = *std::exchange(gWritten, std::nullopt);
    if (written.file.IsAt(written.path))
        ::unlink(QFile::encodeName(written.path).constData());
}

QString EmbeddedDictionaryText()
{
    return DecodeTextFile(LoadResource(kDictionaryResName, kDictionaryResType));
}

} // namespace lumetra

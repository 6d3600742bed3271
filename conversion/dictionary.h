#pragma once

#include "files/filesystem.h"

#include <QString>

namespace lumetra {

// The embedded dictionary: resource type "dat", name "Pinyin", written to
// and read from "Pinyin.dat" in the current directory.
inline const QString kDictionaryResName = QStringLiteral("Pinyin");
inline const QString kDictionaryResType = QStringLiteral("dat");
inline const QString kDictionaryFileName = QStringLiteral("Pinyin.dat");

// Writes the resource's bytes unchanged to FileName (relative names land in
// the current directory), creating it or replacing an existing one without
// ever writing through a link planted at that name. Returns the file
// written; its holder removes it when done (WrittenFile::RemoveIfStillMine).
// Raises Exception: "Resource <ResName> not found",
// "Cannot create file \"<full path>\". <error>", "Stream write error".
[[nodiscard]] WrittenFile ExtractResToFile(const QString& ResName, const QString& ResType, const QString& FileName);

// The embedded dictionary decoded as loading "Pinyin.dat" would decode it,
// without touching the disk.
QString EmbeddedDictionaryText();

} // namespace lumetra

#pragma once

#include <QString>

namespace lumetra {

class TextBox;

// The embedded dictionary: resource type "dat", name "Pinyin", written to
// and read from "Pinyin.dat" in the current directory.
inline const QString kDictionaryResName = QStringLiteral("Pinyin");
inline const QString kDictionaryResType = QStringLiteral("dat");
inline const QString kDictionaryFileName = QStringLiteral("Pinyin.dat");

// Writes the resource's bytes unchanged to FileName (relative names land in
// the current directory), creating it or replacing an existing one without
// ever writing through a link planted at that name. Remembers the file
// written, for DeleteDictionaryFile.
// Raises Exception: "Resource <ResName> not found",
// "Cannot create file \"<full path>\". <error>", "Stream write error".
void ExtractResToFile(const QString& ResName, const QString& ResType, const QString& FileName);

// The start step: extract the dictionary to "Pinyin.dat", empty Memo_PY and
// load the file into it. Exceptions propagate; the steps after a failing one
// are skipped.
void StartDictionary(TextBox& Memo_PY);

// The exit step: deletes the file that the last extraction of this run
// wrote, if that very file is still at its name; any other file that has
// since taken the name is left alone. Never fails.
void DeleteDictionaryFile();

// The embedded dictionary decoded as loading "Pinyin.dat" would decode it,
// without touching the disk.
QString EmbeddedDictionaryText();

} // namespace lumetra

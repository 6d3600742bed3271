/*
 * Builds loading and adding several lines on the box's virtual operations, and implements the
 * string-backed box by applying the textlines functions to its one string.
 */
#include "platform/textbox.h"

#include "files/textfile.h"
#include "files/textlines.h"

namespace lumetra {

void TextBox::AddLines(const QStringList& lines)
{
    for (const QString& line : lines)
        Add(line);
}

void TextBox::LoadFromFile(const QString& fileName)
{
    Clear();
    SetText(LoadTextFile(fileName));
}

void StringBox::Add(const QString& line)
{
    textlines::Append(text_, line);
}
int StringBox::Count() const
{
    return textlines::Count(text_);
}
QString StringBox::Line(int index) const
{
    return textlines::At(text_, index);
}

} // namespace lumetra

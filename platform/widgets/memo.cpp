#include "platform/widgets/memo.h"

#include "text/textlines.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace lumetra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString ToDocument(const QString& text)
{
    QString t = text;
    t.replace(kCrLf, QStringLiteral("\n"));
    return t;
}

} // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void Memo::SetDeferred(bool deferred)
{
    if (deferred && inDocument_) {
        text_ = Text();
        inDocument_ = false;
        QPlainTextEdit::clear();
    } else if (!deferred) {
        EnsureDocument();
    }
}

void Memo::EnsureDocument()
{
    if (inDocument_)
        return;
    inDocument_ = true;
    setPlainText(ToDocument(std::exchange(text_, QString())));
}

void Memo::Clear()
{
    if (inDocument_) {
        // As an edit the user could make: Ctrl+Z brings the text back.
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    } else {
        text_.resize(0); // keeps the capacity: the next script is as long as the last
    }
}

void Memo::Add(const QString& line)
{
    AddLines({line});
}

void Memo::AddLines(const QStringList& lines)
{
    if (!inDocument_) {
        for (const QString& line : lines)
            textlines::Append(text_, line);
        return;
    }
    if (lines.isEmpty())
        return;
    QString text = Text();
    for (const QString& line : lines)
        textlines::Append(text, line);
    SetText(text); // in one step: the layout is updated once for all the lines
}

QString Memo::Text() const
{
    if (!inDocument_)
        return text_;
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, kCrLf);
    return raw;
}

void Memo::SetText(const QString& text)
{
    if (inDocument_)
        setPlainText(ToDocument(text));
    else
        text_ = text;
}

Memo::RowsKey Memo::CurrentRowsKey() const
{
    return {document()->revision(), viewport()->width(), document()->defaultFont().key(), lineWrapMode(),
            wordWrapMode()};
}

const QVector<Memo::Row>& Memo::Rows() const
{
    const RowsKey key = CurrentRowsKey();
    if (rowsKey_ == key && !rows_.isEmpty())
        return rows_;
    rows_.clear();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        layout->blockBoundingRect(b); // lays the block out at the box's width
        const int lines = qMax(1, b.layout()->lineCount());
        for (int l = 0; l < lines; ++l)
            rows_.append({b.blockNumber(), l});
    }
    const QTextBlock last = document()->lastBlock();
    if (last.text().isEmpty() && !rows_.isEmpty())
        rows_.removeLast(); // a last empty row does not count
    rowsKey_ = key;
    return rows_;
}

int Memo::Count() const
{
    if (!inDocument_ || lineWrapMode() == NoWrap)
        return textlines::Count(Text());
    return static_cast<int>(Rows().size());
}

QString Memo::Line(int index) const
{
    if (!inDocument_ || lineWrapMode() == NoWrap)
        return textlines::At(Text(), index);
    const auto& rows = Rows();
    if (index < 0 || index >= rows.size())
        return QString();
    const QTextBlock block = document()->findBlockByNumber(rows[index].block);
    const QTextLine line = block.layout()->lineAt(rows[index].line);
    return line.isValid() ? block.text().mid(line.textStart(), line.textLength()) : block.text();
}

void Memo::focusInEvent(QFocusEvent* event)
{
    EnsureDocument();
    QPlainTextEdit::focusInEvent(event);
}

void Memo::showEvent(QShowEvent* event)
{
    // A deferred box placed inside its window is seen at once.
    if (!inDocument_ && parentWidget() && parentWidget()->rect().intersects(geometry()))
        EnsureDocument();
    QPlainTextEdit::showEvent(event);
}

bool Memo::viewportEvent(QEvent* event)
{
    // Painting only happens when the box comes into view (e.g. the window
    // is maximised): that is when the text must be in the document.
    if (event->type() == QEvent::Paint && !inDocument_)
        EnsureDocument();
    return QPlainTextEdit::viewportEvent(event);
}

void Memo::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

} // namespace lumetra

/*
 * Gives a multi-line text box whose text lives in one of two places: the string text_ while the
 * box is deferred, or the inner edit control's document. inDocument_ says which one is current,
 * and the functions that read or change the text branch on it. SetDeferred moves the text out to
 * the string, and EnsureDocument moves it into the document when the inner control is painted or
 * focused, when the box is shown within its parent, or before a dropped file replaces it. With
 * word wrap on and the text in the document, lines are looked up through a cached table of
 * laid-out rows.
 */
#include "platform/widgets/memo.h"

#include "base/exception.h"
#include "files/textfile.h"
#include "files/textlines.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>

#include <optional>

namespace lumetra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The document splits paragraphs at a line feed, so CR LF is reduced to that on the way in, and
// Text() puts CR LF back on the way out: "a\r\nb" goes in as "a\nb" and is read as "a\r\nb" again.
QString ToDocument(const QString& text)
{
    QString t = text;
    t.replace(kCrLf, QStringLiteral("\n"));
    return t;
}

} // namespace

class Memo::Edit : public QPlainTextEdit {
public:
    explicit Edit(Memo* memo) : QPlainTextEdit(memo), memo_(memo) { setTabChangesFocus(true); }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The text goes in before the base class handles the focus, so the cursor and the first
        // key typed meet the real text and not an empty document.
        memo_->EnsureDocument();
        QPlainTextEdit::focusInEvent(event);
    }
    bool viewportEvent(QEvent* event) override
    {
        // Painting only happens when the box comes into view (e.g. the
        // window is maximised): that is when the text must be in the document.
        if (event->type() == QEvent::Paint)
            memo_->EnsureDocument();
        return QPlainTextEdit::viewportEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The base class selects the word first, so a handler of doubleClicked sees the finished
        // selection.
        QPlainTextEdit::mouseDoubleClickEvent(event);
        emit memo_->doubleClicked();
    }
    // With loading on, several files are accepted here too, so that insertFromMimeData gets them
    // and can refuse them with a message. Qt asks both functions for a paste as well as for a
    // drop.
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        // A box that loads no files takes no file's address for text.
        if (LocalFiles(source) > 0)
            return memo_->loadsDroppedFiles_;
        return QPlainTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        const int files = LocalFiles(source);
        if (files == 0)
            QPlainTextEdit::insertFromMimeData(source);
        else if (!memo_->loadsDroppedFiles_)
            return;
        else if (files > 1)
            emit memo_->dropRefused(
                QStringLiteral("一次只能载入一个文件（拖入了 %1 个），输入框的文字没有改动。").arg(files));
        else
            memo_->LoadDropped(source->urls().front().toLocalFile());
    }

private:
    // How many local files a drop carries: 0 where any of its addresses is
    // not a local file (a link dragged from a page is its text).
    static int LocalFiles(const QMimeData* source)
    {
        if (!source->hasUrls())
            return 0;
        const QList<QUrl> urls = source->urls();
        // One address that is not local makes the whole drop ordinary: two files and a web link
        // give 0, not 2.
        for (const QUrl& url : urls)
            if (!url.isLocalFile())
                return 0;
        return static_cast<int>(urls.size());
    }

    Memo* memo_;
};

// edit_ is initialised before inDocument_ and text_, so Edit's constructor may store the Memo
// pointer but must not use the members behind it.
Memo::Memo(QWidget* parent) : QWidget(parent), edit_(new Edit(this))
{
    connect(edit_, &QPlainTextEdit::textChanged, this, &Memo::textChanged);
    setFocusProxy(edit_);
}

void Memo::changeEvent(QEvent* event)
{
    // Under a style sheet a font does not reach a styled child by itself.
    if (event->type() == QEvent::FontChange)
        edit_->setFont(font());
    QWidget::changeEvent(event);
}

void Memo::resizeEvent(QResizeEvent* event)
{
    // No layout manages the inner control, so it is fitted to the box by hand at each resize.
    edit_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void Memo::SetWordWrap(bool wrap)
{
    edit_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void Memo::SetScrollBars(Qt::Orientations bars)
{
    edit_->setVerticalScrollBarPolicy(bars & Qt::Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy(bars & Qt::Horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void Memo::SetDeferred(bool deferred)
{
    // The text is saved and the flag switched before clear(), which emits textChanged: a listener
    // calling Text() at that moment gets the saved string, not the emptied document.
    if (deferred && inDocument_) {
        text_ = Text();
        inDocument_ = false;
        edit_->clear();
    } else if (!deferred) {
        EnsureDocument();
    }
}

void Memo::EnsureDocument()
{
    if (inDocument_)
        return;
    // Set before setPlainText, whose textChanged may lead a listener back here or into Text(): the
    // nested call then returns at once or reads the document, while text_ has already been
    // emptied.
    inDocument_ = true;
    edit_->setPlainText(ToDocument(std::exchange(text_, QString())));
}

// Every check comes before the first change to the document, so each refusal leaves the text as it
// was.
void Memo::LoadDropped(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        emit dropRefused(QStringLiteral("无法打开文件“%1”：%2。")
                             .arg(shown, QFileInfo(path).isDir() ? QStringLiteral("这是一个文件夹") : file.errorString()));
        return;
    }
    if (file.size() > kDroppedFileLimit) {
        // The size is rounded up to whole megabytes: one byte over the limit is shown as 17 MB
        // against 16 MB, not as 16 against 16.
        emit dropRefused(QStringLiteral("文件“%1”太大（%2 MB），输入框最多载入 %3 MB 的文件。")
                             .arg(shown)
                             .arg((file.size() + (1 << 20) - 1) >> 20)
                             .arg(kDroppedFileLimit >> 20));
        return;
    }
    // Asks for one byte more than the limit, so a file that has grown since the size check is
    // noticed without reading all of it.
    const QByteArray bytes = file.read(kDroppedFileLimit + 1);
    if (file.error() != QFile::NoError || bytes.size() > kDroppedFileLimit) {
        emit dropRefused(QStringLiteral("无法读取文件“%1”：%2。").arg(shown, file.errorString()));
        return;
    }
    std::optional<QString> text;
    try {
        text = DecodeTextOnly(bytes);
    } catch (const Exception& e) {
        emit dropRefused(QStringLiteral("无法读取文件“%1”：%2。").arg(shown, QString::fromStdString(e.Message())));
        return;
    }
    if (!text) {
        emit dropRefused(QStringLiteral("文件“%1”不是文本文件（UTF-8、GBK 或带 BOM 的 UTF-16），输入框的文字没有改动。")
                             .arg(shown));
        return;
    }
    // A deferred box must have its old text in the document first, or undoing the load would not
    // bring it back. The replacement goes through a cursor because setPlainText would drop the
    // undo history.
    EnsureDocument();
    QTextCursor cursor(edit_->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(ToDocument(*text));
    emit dropLoaded(path);
}

void Memo::Clear()
{
    if (inDocument_) {
        // As an edit the user could make: Ctrl+Z brings the text back.
        QTextCursor cursor(edit_->document());
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    } else {
        text_.resize(0); // keeps the capacity: the next script is as long as the last
        emit textChanged();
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
        // The inner control has not changed, so the signal is sent from here, once for the whole
        // batch.
        emit textChanged();
        return;
    }
    if (lines.isEmpty())
        return;
    // The whole text is rebuilt for each call, so many lines are better passed together than
    // through repeated Add() calls.
    QString text = Text();
    for (const QString& line : lines)
        textlines::Append(text, line);
    SetText(text); // in one step: the layout is updated once for all the lines
}

QString Memo::Text() const
{
    if (!inDocument_)
        return text_;
    // The raw text keeps no-break spaces, which toPlainText() would turn into ordinary ones.
    QString raw = edit_->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, kCrLf);
    return raw;
}

void Memo::SetText(const QString& text)
{
    if (inDocument_) {
        edit_->setPlainText(ToDocument(text));
    } else {
        text_ = text;
        emit textChanged();
    }
}

// The viewport's width is used, not the box's, because rows wrap in the space that the frame and
// scroll bars leave.
Memo::RowsKey Memo::CurrentRowsKey() const
{
    const QTextDocument* d = edit_->document();
    return {d->revision(), edit_->viewport()->width(), d->defaultFont().key(), edit_->lineWrapMode(),
            edit_->wordWrapMode()};
}

// Each row is a paragraph number and a line within it: a paragraph wrapped into three rows
// followed by a short one gives (0,0), (0,1), (0,2), (1,0). The table is rebuilt when the key
// differs, so the returned reference holds only until a later call.
const QVector<Memo::Row>& Memo::Rows() const
{
    const RowsKey key = CurrentRowsKey();
    if (rowsKey_ == key && !rows_.isEmpty())
        return rows_;
    rows_.clear();
    const QTextDocument* d = edit_->document();
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        layout->blockBoundingRect(b); // lays the block out at the box's width
        const int lines = qMax(1, b.layout()->lineCount());
        for (int l = 0; l < lines; ++l)
            rows_.append({b.blockNumber(), l});
    }
    const QTextBlock last = d->lastBlock();
    // "a\r\n" has two paragraphs but counts as one row, and an empty document counts as none. Just
    // one row is dropped, so "a\r\n\r\n" still gives two.
    if (last.text().isEmpty() && !rows_.isEmpty())
        rows_.removeLast(); // a last empty row does not count
    rowsKey_ = key;
    return rows_;
}

int Memo::Count() const
{
    // A deferred box has no layout to ask, so it counts the text's own lines even with word wrap
    // on; the number can grow once the text is in the document.
    if (!inDocument_ || edit_->lineWrapMode() == QPlainTextEdit::NoWrap)
        return textlines::Count(Text());
    return static_cast<int>(Rows().size());
}

QString Memo::Line(int index) const
{
    if (!inDocument_ || edit_->lineWrapMode() == QPlainTextEdit::NoWrap)
        return textlines::At(Text(), index);
    const auto& rows = Rows();
    if (index < 0 || index >= rows.size())
        return QString();
    const QTextBlock block = edit_->document()->findBlockByNumber(rows[index].block);
    const QTextLine line = block.layout()->lineAt(rows[index].line);
    // The start is counted from the paragraph's beginning, not the document's. A paragraph without
    // a laid-out line is given whole, matching the single row that Rows() lists for it.
    return line.isValid() ? block.text().mid(line.textStart(), line.textLength()) : block.text();
}

TextBox::Span Memo::LineSpan(int index, QString* text) const
{
    if (!inDocument_ || edit_->lineWrapMode() == QPlainTextEdit::NoWrap)
        return TextBox::LineSpan(index, text);
    const auto& rows = Rows();
    // An index out of range gives an empty span that keeps the index, and clears the caller's text
    // so that no earlier result remains in it.
    if (index < 0 || index >= rows.size()) {
        if (text)
            text->clear();
        return {index, 0, 0};
    }
    const QTextBlock block = edit_->document()->findBlockByNumber(rows[index].block);
    const QTextLine line = block.layout()->lineAt(rows[index].line);
    // Two rows of one wrapped paragraph share its number and differ in their start.
    const Span span = line.isValid() ? Span{rows[index].block, line.textStart(), line.textLength()}
                                     : Span{rows[index].block, 0, static_cast<int>(block.text().size())};
    if (text)
        *text = block.text().mid(span.start, span.length);
    return span;
}

// A box outside its parent's area, or without a parent, stays deferred here and takes its text in
// at its first paint or focus.
void Memo::showEvent(QShowEvent* event)
{
    // A deferred box placed inside its window is seen at once.
    if (!inDocument_ && parentWidget() && parentWidget()->rect().intersects(geometry()))
        EnsureDocument();
    QWidget::showEvent(event);
}

} // namespace lumetra

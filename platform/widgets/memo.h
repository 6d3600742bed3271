#pragma once

#include "platform/textbox.h"

#include <QVector>
#include <QWidget>

namespace lumetra {

// A multi-line edit box that is also a TextBox. The Qt edit control is a
// private member (the box's only child and its focus proxy), so the text
// is set and read only through the TextBox functions: there is no second
// way in that could bypass text the box holds as a string.
//
// Whole text: the paragraphs joined by CR LF. With word wrap on, Count() and
// Line() report displayed rows (as laid out at the box's width; a last empty
// row is not counted); otherwise paragraphs.
//
// A box can keep its text as a plain string until someone can see or edit
// it (SetDeferred): a hidden box then never pays for text layout, and a box
// placed outside the window pays only when it is scrolled into view or
// receives the keyboard focus. From then on the document is the text, so
// what the user types is what Text() returns.
class Memo : public QWidget, public TextBox {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);

    // Rows wrap at the box's width (the default) or only at line breaks.
    void SetWordWrap(bool wrap);
    // The scroll bars shown always; the others never.
    void SetScrollBars(Qt::Orientations bars);

    // A text file dropped on the box replaces its text, as one change that
    // Ctrl+Z undoes (encoding and what is text: DecodeTextOnly), and
    // dropLoaded follows; other drops as usual. A file over
    // kDroppedFileLimit bytes, one that cannot be read or is no text, and
    // several files at once are refused with dropRefused and a message in
    // Chinese, the text untouched. A box that does not load files takes no
    // drop of files either (their addresses are no text for it).
    void SetLoadsDroppedFiles(bool loads) { loadsDroppedFiles_ = loads; }
    static constexpr qint64 kDroppedFileLimit = 16 << 20;

    void SetDeferred(bool deferred);
    bool IsDeferred() const { return !inDocument_; }

    void Clear() override;
    void Add(const QString& line) override;
    void AddLines(const QStringList& lines) override;
    int Count() const override;
    QString Line(int index) const override;
    Span LineSpan(int index, QString* text = nullptr) const override;
    QString Text() const override;
    void SetText(const QString& text) override;

signals:
    void doubleClicked();
    void dropRefused(const QString& message);
    void dropLoaded(const QString& path);
    // The text changed, by the user or through the TextBox functions.
    void textChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Edit;
    void EnsureDocument();
    struct Row {
        int block;
        int line;
    };
    const QVector<Row>& Rows() const;

    void LoadDropped(const QString& path);

    Edit* edit_;
    bool loadsDroppedFiles_ = false;
    QString text_; // the text while deferred
    bool inDocument_ = true;
    // The rows as laid out last, and what that layout depended on: the text,
    // the width, the font and the wrapping.
    struct RowsKey {
        int revision = -1;
        int width = -1;
        QString font;
        int lineWrap = -1;
        int wordWrap = -1;
        bool operator==(const RowsKey&) const = default;
    };
    RowsKey CurrentRowsKey() const;
    mutable QVector<Row> rows_;
    mutable RowsKey rowsKey_;
};

} // namespace lumetra

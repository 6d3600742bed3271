#pragma once

#include "platform/textbox.h"

#include <QPlainTextEdit>
#include <QVector>

namespace lumetra {

// A multi-line edit box that is also a TextBox.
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
class Memo : public QPlainTextEdit, public TextBox {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);

    void SetDeferred(bool deferred);
    bool IsDeferred() const { return !inDocument_; }

    void Clear() override;
    void Add(const QString& line) override;
    void AddLines(const QStringList& lines) override;
    int Count() const override;
    QString Line(int index) const override;
    QString Text() const override;
    void SetText(const QString& text) override;

signals:
    void doubleClicked();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void EnsureDocument();
    struct Row {
        int block;
        int line;
    };
    const QVector<Row>& Rows() const;

    QString text_;          // the text while deferred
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

#pragma once

#include <QString>
#include <QStringList>

namespace lumetra {

// A multi-line text box as the conversion command sees it: a store of text
// whose lines are separated by CR LF. Adding a line appends the line and a
// CR LF; a last empty line is not counted.
class TextBox {
public:
    virtual ~TextBox() = default;

    virtual void Clear() = 0;
    virtual void Add(const QString& line) = 0;
    // Adds the lines in order, as Add would one by one.
    virtual void AddLines(const QStringList& lines);
    virtual int Count() const = 0;
    virtual QString Line(int index) const = 0;
    // Where a line as Count() and Line() count them lies in Text(): in which
    // paragraph (the text between CR LFs, from 0) and where in it, in UTF-16
    // code units. Lines are paragraphs unless the box wraps them into rows.
    struct Span {
        int paragraph = 0;
        int start = 0;
        int length = 0;
    };
    // With `text`, the line itself too (what Line gives), in one look-up.
    virtual Span LineSpan(int index, QString* text = nullptr) const
    {
        const QString line = Line(index);
        if (text)
            *text = line;
        return {index, 0, static_cast<int>(line.size())};
    }
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;

    // Empties the box, then replaces its text with the decoded file (see
    // LoadTextFile). If the file cannot be read the box stays empty and the
    // exception propagates.
    void LoadFromFile(const QString& fileName);
};

// A text box that is only a string: for the command line tool (its script
// engine's boxes) and tests.
class StringBox : public TextBox {
public:
    StringBox() = default;
    explicit StringBox(QString text) : text_(std::move(text)) {}

    void Clear() override { text_.clear(); }
    void Add(const QString& line) override;
    int Count() const override;
    QString Line(int index) const override;
    QString Text() const override { return text_; }
    void SetText(const QString& text) override { text_ = text; }

private:
    QString text_;
};

} // namespace lumetra

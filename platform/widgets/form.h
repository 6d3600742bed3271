#pragma once

#include "formdescription.h"

#include <QHash>
#include <QWidget>

#include <functional>

namespace lumetra {

// A window built from its stored description: client size, fixed border,
// border icons, font, and every control with its kind, parent, position,
// size, caption, text, visibility, settings and tab order. Controls are
// found by name; the tab sequence follows the tab orders depth first.
//
// Kinds: button (QPushButton), edit (QLineEdit), memo (Memo), label,
// groupBox, pageControl (QTabWidget), tabSheet (a page), statusBar.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(const FormDescription& description, QWidget* parent = nullptr);

    QWidget* Control(const QString& name) const { return controls_.value(name); }
    template <typename T>
    T* Control(const QString& name) const
    {
        return qobject_cast<T*>(Control(name));
    }

    // Creation and destruction handlers; the application object calls them.
    std::function<void()> OnCreate, OnDestroy;
    void DoCreate()
    {
        if (OnCreate)
            OnCreate();
    }
    void DoDestroy()
    {
        if (OnDestroy)
            OnDestroy();
    }

    // Shows the window centred, frame included, on its screen's available
    // area.
    void Show();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void Centre();
    void BuildControl(const QJsonObject& c);
    void BuildTabSequence(const FormDescription& d);

    QHash<QString, QWidget*> controls_;
    QList<QWidget*> tabSequence_;
};

} // namespace lumetra

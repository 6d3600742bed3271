#pragma once

#include "platform/formdescription.h"

#include <QHash>
#include <QMargins>
#include <QWidget>

#include <functional>

namespace lumetra {

// A window built from its stored description (checked in full when it was
// read). What it takes from it:
// - the window: client size, border style ("single": fixed size,
//   "sizeable"), border icons ("systemMenu", "minimize", "maximize"),
//   position ("desktopCenter" or "screenCenter": centred when shown;
//   otherwise its "left" and "top"), colour ("btnFace" or "window"), font
//   (face and pixel height), and its creation and destruction handlers
//   ("onCreate", "onDestroy");
// - every control: kind, parent, position, size, caption, text, visibility,
//   settings, tab order, alignment ("top", "bottom", "client", applied from
//   the parent's client area whenever it changes size), a page control's
//   active page, and
//   its handlers ("onClick" of a button, "onDblClick" of a memo).
// Handlers are bound by the names the description gives (BindHandlers); an
// exception escaping one goes to the application's report. Controls are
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
    // The same for a control the program cannot do without: raises
    // Exception("Invalid window description: control \"<name>\" is missing
    // or is not a <kind>") instead of giving null.
    template <typename T = QWidget>
    T* Require(const QString& name, const char* kind) const
    {
        if (T* control = Control<T>(name))
            return control;
        MissingControl(name, kind);
    }

    // Binds every handler the description names to the function of that
    // name. Raises Exception("Handler '<name>' not found") for a name that
    // `handlers` lacks.
    using Handlers = QHash<QString, std::function<void()>>;
    void BindHandlers(const Handlers& handlers);

    // Creation and destruction handlers; the application object calls them.
    void DoCreate()
    {
        if (onCreate_)
            onCreate_();
    }
    void DoDestroy()
    {
        if (onDestroy_)
            onDestroy_();
    }

    // Puts controls the description does not have into the tab sequence,
    // in this order, right after `after`.
    void InsertInTabSequence(const QList<QWidget*>& controls, QWidget* after);

    // Shows the window: centred, frame included, on its screen's available
    // area when the description says so, otherwise where it stands. (Qt's
    // show() shows it without placing it.)
    void ShowCentred();

protected:
    bool focusNextPrevChild(bool next) override;
    // Called when the window, frame included, is `excess` pixels taller than
    // its screen's available area, before it is centred: a window that can
    // make itself that much shorter does and says so. Not by default.
    virtual bool FitHeight(int excess);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[noreturn]] static void MissingControl(const QString& name, const char* kind);
    void Centre();
    void Align(QWidget* parent);
    void BuildControl(const QJsonObject& c);
    void BuildTabSequence(const FormDescription& d);

    QHash<QString, QWidget*> controls_;
    QList<QWidget*> tabSequence_;
    bool centred_ = true;
    // The events the description binds, and the handlers bound.
    struct Binding {
        QWidget* control;
        QString event, handler;
    };
    QList<Binding> bindings_;
    QString onCreateName_, onDestroyName_;
    std::function<void()> onCreate_, onDestroy_;
    // Aligned controls, by parent, with their alignment and stored top.
    struct Aligned {
        QWidget* control;
        QString align;
        int storedTop;
    };
    QHash<QWidget*, QList<Aligned>> aligned_;
};

} // namespace lumetra

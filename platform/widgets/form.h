#pragma once

#include "platform/formdescription.h"

#include <QHash>
#include <QMargins>
#include <QWidget>

#include <functional>

namespace lumetra {

// A window built from its stored description, which it follows in full:
// - the window: client size, border style ("single": fixed size,
//   "sizeable"), border icons ("systemMenu", "minimize", "maximize"),
//   position ("desktopCenter" or "screenCenter": centred when shown;
//   otherwise its "left" and "top"), colour ("btnFace" or "window"), font
//   (face and pixel height), and its creation and destruction handlers
//   ("onCreate", "onDestroy");
// - every control: kind, parent, position, size, caption, text, visibility,
//   settings, tab order, alignment ("top", "bottom", "client": the edges that
//   follow the parent when it is resized), a page control's active page, and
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

    // Shows the window: centred, frame included, on its screen's available
    // area when the description says so, otherwise where it stands. (Qt's
    // show() shows it without placing it.)
    void ShowCentred();

protected:
    bool focusNextPrevChild(bool next) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    // Aligned controls, by parent: their alignment and their distances to
    // the parent's edges, taken when the parent is first laid out.
    struct Aligned {
        QWidget* control;
        QString align;
        QMargins margins;
    };
    QHash<QWidget*, QList<Aligned>> aligned_;
    QHash<QWidget*, bool> alignReady_;
};

} // namespace lumetra

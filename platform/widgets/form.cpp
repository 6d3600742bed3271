#include "platform/widgets/form.h"

#include "base/exception.h"
#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace lumetra {

namespace {

QString Str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}
int Int(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toInt();
}

} // namespace

Form::Form(const FormDescription& d, QWidget* parent) : QWidget(parent)
{
    const QJsonObject& f = d.Form();
    setObjectName(Str(f, "name"));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    for (const QJsonValue& icon : f.value(QLatin1String("borderIcons")).toArray()) {
        if (icon.toString() == QLatin1String("systemMenu"))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        else if (icon.toString() == QLatin1String("minimize"))
            flags |= Qt::WindowMinimizeButtonHint;
        else if (icon.toString() == QLatin1String("maximize"))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
    const QSize client(Int(f, "clientWidth"), Int(f, "clientHeight"));
    if (Str(f, "borderStyle") == QLatin1String("sizeable"))
        resize(client);
    else
        setFixedSize(client);
    const QString position = Str(f, "position");
    centred_ = position == QLatin1String("desktopCenter") || position == QLatin1String("screenCenter");
    if (!centred_)
        move(Int(f, "left"), Int(f, "top"));
    setBackgroundRole(Str(f, "color") == QLatin1String("window") ? QPalette::Base : QPalette::Button);
    setAutoFillBackground(true);
    onCreateName_ = Str(f, "onCreate");
    onDestroyName_ = Str(f, "onDestroy");

    const QJsonObject font = f.value(QLatin1String("font")).toObject();
    QFont qfont;
    // The stored face first, then the faces this desktop has of those listed
    // (a face that is missing would be looked for, and the text's fallback
    // searched, at every use). A Latin face comes before the Chinese ones,
    // which then draw only the Chinese characters: at 13 pixels the Chinese
    // faces' caron (ǎ ǐ ǒ ǔ) looks like a breve, and WenQuanYi's letters
    // with a caron are blank; DejaVu Sans draws the four tones apart.
    QStringList families{Str(font, "name")};
    for (const char* face : {"SimSun", "DejaVu Sans", "Noto Sans CJK SC", "Noto Serif CJK SC", "",
                             "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "AR PL UMing CN", "Droid Sans Fallback"}) {
        const QString family = *face ? QString::fromLatin1(face)
                                     : QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        if (QFontDatabase::hasFamily(family) && !families.contains(family))
            families << family;
    }
    if (families.size() == 1)
        families << QFontDatabase::families(QFontDatabase::SimplifiedChinese).mid(0, 1);
    qfont.setFamilies(families);
    qfont.setPixelSize(std::abs(Int(font, "height")));
    setFont(qfont);

    controls_.insert(objectName(), this);
    for (const QJsonValue& c : d.Controls())
        BuildControl(c.toObject());
    // Every control takes the window's font. Set on each one: under a style
    // sheet a font does not pass through the containers Qt adds itself (a
    // page control's stack of pages).
    for (QWidget* w : std::as_const(controls_))
        if (w != this)
            w->setFont(qfont);
    // A wrapping label grows downwards, and wider where a line cannot
    // wrap, when this desktop's font needs more room than the stored size:
    // measured with the font it is drawn in, set just now.
    for (QWidget* w : std::as_const(controls_))
        if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap()) {
            const QFontMetrics metrics(l->font());
            int widest = l->width();
            for (const QString& line : l->text().split(QLatin1Char('\n')))
                widest = std::max(widest, metrics.horizontalAdvance(line) + 2);
            if (widest > l->width())
                l->resize(std::min(widest, l->parentWidget()->width() - l->x()), l->height());
            if (l->heightForWidth(l->width()) > l->height())
                l->resize(l->width(), l->heightForWidth(l->width()));
        }
    for (const QJsonValue& v : d.Controls()) {
        const QJsonObject c = v.toObject();
        if (auto* tabs = qobject_cast<QTabWidget*>(controls_.value(Str(c, "name")));
            tabs && c.contains(QLatin1String("activePage")))
            tabs->setCurrentWidget(controls_.value(Str(c, "activePage")));
    }
    BuildTabSequence(d);
    for (QWidget* parent : aligned_.keys())
        Align(parent);
}

void Form::MissingControl(const QString& name, const char* kind)
{
    throw Exception(QStringLiteral("Invalid window description: control \"%1\" is missing or is not a %2")
                        .arg(name, QLatin1String(kind)).toStdString());
}

void Form::BindHandlers(const Handlers& handlers)
{
    auto find = [&](const QString& name) {
        const auto it = handlers.find(name);
        if (it == handlers.end())
            throw Exception(QStringLiteral("Handler '%1' not found").arg(name).toStdString());
        return it.value();
    };
    auto guarded = [](std::function<void()> handler) { return [handler] { Application::Instance()->Guard(handler); }; };
    if (!onCreateName_.isEmpty())
        onCreate_ = find(onCreateName_);
    if (!onDestroyName_.isEmpty())
        onDestroy_ = find(onDestroyName_);
    for (const Binding& b : bindings_) {
        const auto run = guarded(find(b.handler));
        if (auto* button = qobject_cast<QPushButton*>(b.control); button && b.event == QLatin1String("onClick"))
            connect(button, &QPushButton::clicked, this, run);
        else if (auto* memo = qobject_cast<Memo*>(b.control); memo && b.event == QLatin1String("onDblClick"))
            connect(memo, &Memo::doubleClicked, this, run);
        else
            throw Exception(QStringLiteral("Event %1 of %2 is not supported").arg(b.event, b.control->objectName()).toStdString());
    }
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        if (auto* bar = qobject_cast<QTabBar*>(watched)) {
            bar->setProperty("keyboardFocus", event->type() == QEvent::FocusIn);
            bar->style()->unpolish(bar);
            bar->style()->polish(bar);
            bar->update();
        }
    // Aligned controls follow their parent's client area whenever it
    // changes size (a page gets its size when its page control is laid out).
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
        if (auto* parent = qobject_cast<QWidget*>(watched); parent && aligned_.contains(parent))
            Align(parent);
    return QWidget::eventFilter(watched, event);
}

void Form::Align(QWidget* parent)
{
    // As the original platform aligns: the controls aligned to the top are
    // stacked from the top of the parent's client area down (a group box's
    // client area lies inside its frame, below its caption), in the order of
    // their stored tops, those aligned to the bottom from its bottom up; each
    // takes the area's whole width and keeps its height. A control aligned
    // to the client takes what is left.
    QList<Aligned> children = aligned_.value(parent);
    std::stable_sort(children.begin(), children.end(),
                     [](const Aligned& a, const Aligned& b) { return a.storedTop < b.storedTop; });
    QRect area = parent->rect();
    if (qobject_cast<QGroupBox*>(parent))
        area.adjust(2, parent->fontMetrics().height() + 2, -2, -2);
    for (const Aligned& a : children)
        if (a.align == QLatin1String("top")) {
            a.control->setGeometry(area.left(), area.top(), area.width(), a.control->height());
            area.setTop(area.top() + a.control->height());
        }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (it->align == QLatin1String("bottom")) {
            const int height = it->control->height();
            it->control->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
            area.setBottom(area.bottom() - height);
        }
    for (const Aligned& a : children)
        if (a.align == QLatin1String("client"))
            a.control->setGeometry(area.left(), area.top(), area.width(), qMax(0, area.height()));
}

void Form::BuildControl(const QJsonObject& c)
{
    const QString kind = Str(c, "kind");
    const QString name = Str(c, "name");
    QWidget* parent = controls_.value(Str(c, "parent"), this);
    QWidget* w = nullptr;

    if (kind == QLatin1String("button")) {
        auto* b = new QPushButton(Str(c, "caption"), parent);
        b->setAutoDefault(true); // Enter presses the focused button
        w = b;
    } else if (kind == QLatin1String("edit")) {
        w = new QLineEdit(Str(c, "text"), parent);
    } else if (kind == QLatin1String("memo")) {
        auto* m = new Memo(parent);
        m->SetWordWrap(c.value(QLatin1String("wordWrap")).toBool(true));
        const QString bars = Str(c, "scrollBars");
        Qt::Orientations shown;
        if (bars == QLatin1String("vertical") || bars == QLatin1String("both"))
            shown |= Qt::Vertical;
        if (bars == QLatin1String("horizontal") || bars == QLatin1String("both"))
            shown |= Qt::Horizontal;
        m->SetScrollBars(shown);
        m->SetText(JoinLines(c.value(QLatin1String("lines")).toArray()));
        w = m;
    } else if (kind == QLatin1String("label")) {
        auto* l = new QLabel(Str(c, "caption"), parent);
        l->setWordWrap(c.value(QLatin1String("wordWrap")).toBool());
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
    } else if (kind == QLatin1String("groupBox")) {
        w = new QGroupBox(Str(c, "caption"), parent);
    } else if (kind == QLatin1String("pageControl")) {
        auto* t = new QTabWidget(parent);
        t->setDocumentMode(Str(c, "style") == QLatin1String("buttons"));
        t->tabBar()->setDrawBase(false);
        // The style marks the tab row that has the keyboard focus by this
        // property (a style sheet cannot ask a tab for its bar's focus).
        t->tabBar()->setProperty("keyboardFocus", false);
        t->tabBar()->installEventFilter(this);
        w = t;
    } else if (kind == QLatin1String("tabSheet")) {
        auto* tabs = qobject_cast<QTabWidget*>(parent);
        w = new QWidget();
        if (tabs)
            tabs->addTab(w, Str(c, "caption"));
    } else if (kind == QLatin1String("statusBar")) {
        auto* s = new QStatusBar(parent);
        s->setSizeGripEnabled(false);
        w = s;
    } else {
        w = new QWidget(parent);
    }
    w->setObjectName(name);
    if (c.contains(QLatin1String("left")))
        w->setGeometry(Int(c, "left"), Int(c, "top"), Int(c, "width"), Int(c, "height"));
    const bool hidden = !c.value(QLatin1String("visible")).toBool(true);
    if (hidden)
        w->setVisible(false);
    // A box nobody sees at the window's normal size keeps its text as a
    // string until it is seen or focused.
    if (auto* m = qobject_cast<Memo*>(w); m && (hidden || !parent->rect().intersects(w->geometry())))
        m->SetDeferred(true);
    controls_.insert(name, w);
    for (const char* event : {"onClick", "onDblClick"})
        if (c.contains(QLatin1String(event)))
            bindings_.append({w, QLatin1String(event), Str(c, event)});
    if (const QString align = Str(c, "align"); !align.isEmpty() && align != QLatin1String("none")) {
        if (!aligned_.contains(parent))
            parent->installEventFilter(this);
        aligned_[parent].append({w, align, Int(c, "top")});
    }
}

void Form::BuildTabSequence(const FormDescription& d)
{
    // Children of each parent in tab order, walked depth first. Controls
    // without a tab order (labels, pages) are containers or skipped.
    QHash<QString, QList<QJsonObject>> children;
    for (const QJsonValue& v : d.Controls()) {
        const QJsonObject c = v.toObject();
        children[Str(c, "parent")].append(c);
    }
    std::function<void(const QString&)> walk = [&](const QString& parent) {
        QList<QJsonObject> list = children.value(parent);
        std::stable_sort(list.begin(), list.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value(QLatin1String("tabOrder")).toInt(-1) < b.value(QLatin1String("tabOrder")).toInt(-1);
        });
        for (const QJsonObject& c : list) {
            QWidget* w = controls_.value(Str(c, "name"));
            const QString kind = Str(c, "kind");
            const bool takesFocus = kind == QLatin1String("button") || kind == QLatin1String("edit") ||
                                    kind == QLatin1String("memo") || kind == QLatin1String("pageControl");
            if (takesFocus)
                tabSequence_.append(w);
            walk(Str(c, "name"));
        }
    };
    walk(objectName());
}

void Form::InsertInTabSequence(const QList<QWidget*>& controls, QWidget* after)
{
    qsizetype at = tabSequence_.indexOf(after);
    at = at < 0 ? tabSequence_.size() : at + 1;
    for (QWidget* w : controls)
        tabSequence_.insert(at++, w);
}

bool Form::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab walk the stored sequence, skipping what is hidden,
    // disabled or takes no focus; a control counts as current when the focus
    // is on it or inside it (a page control's tab bar), the innermost one.
    const qsizetype n = tabSequence_.size();
    qsizetype at = -1;
    for (const QWidget* w = QApplication::focusWidget(); w && at < 0; w = w->parentWidget())
        at = tabSequence_.indexOf(w);
    const qsizetype start = at >= 0 ? at : next ? n - 1 : 0;
    for (qsizetype step = 1; step <= n; ++step) {
        QWidget* w = tabSequence_[(start + (next ? step : n - step)) % n];
        const QWidget* target = w->focusProxy() ? w->focusProxy() : w;
        if (w->isVisible() && w->isEnabled() && (target->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void Form::ShowCentred()
{
    Centre();
    show();
    if (!centred_)
        return;
    // The window manager adds the frame some time after the window is first
    // mapped; until then the frame's size is not known and a centred frame
    // would come out half a title bar too low. Centred again once it is.
    auto* watch = new QTimer(this);
    watch->setInterval(20);
    connect(watch, &QTimer::timeout, this, [this, watch, ticks = 0]() mutable {
        const bool framed = frameGeometry().size() != size();
        if (framed || ++ticks >= 50) {
            if (framed)
                Centre();
            watch->deleteLater();
            watch->stop();
        }
    });
    watch->start();
    QTimer::singleShot(0, this, &Form::Centre);
}

bool Form::FitHeight(int)
{
    return false;
}

void Form::Centre()
{
    if (!centred_)
        return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || isMaximized())
        return;
    const QRect area = screen->availableGeometry();
    QSize frame = frameGeometry().size();
    if (frame.height() > area.height() && FitHeight(frame.height() - area.height()))
        frame = frameGeometry().size();
    move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
}

} // namespace lumetra

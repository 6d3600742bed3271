#include "form.h"

#include "memo.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace lumetra {

namespace {

QString Str(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }
int Int(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toInt(); }

} // namespace

Form::Form(const FormDescription& d, QWidget* parent) : QWidget(parent)
{
    const QJsonObject& f = d.Form();
    setObjectName(Str(f, "name"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Int(f, "clientWidth"), Int(f, "clientHeight"));

    const QJsonObject font = f.value(QLatin1String("font")).toObject();
    QFont qfont;
    // The stored face first, then Chinese faces this desktop has: a face
    // that is missing would be looked for (and the text's fallback searched)
    // at every use.
    QStringList families{Str(font, "name")};
    for (const char* face : {"SimSun", "Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei",
                             "WenQuanYi Zen Hei", "AR PL UMing CN", "Droid Sans Fallback"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(face)))
            families << QString::fromLatin1(face);
    if (families.size() == 1)
        families << QFontDatabase::families(QFontDatabase::SimplifiedChinese).mid(0, 1);
    qfont.setFamilies(families);
    qfont.setPixelSize(std::abs(Int(font, "height")));
    setFont(qfont);

    controls_.insert(objectName(), this);
    for (const QJsonValue& c : d.Controls())
        BuildControl(c.toObject());
    BuildTabSequence(d);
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
        const bool wrap = c.value(QLatin1String("wordWrap")).toBool(true);
        m->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        const QString bars = Str(c, "scrollBars");
        const bool vertical = bars == QLatin1String("vertical") || bars == QLatin1String("both");
        const bool horizontal = bars == QLatin1String("horizontal") || bars == QLatin1String("both");
        m->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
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
    // A wrapping label grows downwards when this desktop's font needs more
    // room than the stored height.
    if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap() && l->heightForWidth(l->width()) > l->height())
        l->resize(l->width(), l->heightForWidth(l->width()));
    const bool hidden = !c.value(QLatin1String("visible")).toBool(true);
    if (hidden)
        w->setVisible(false);
    // A box nobody sees at the window's normal size keeps its text as a
    // string until it is seen or focused.
    if (auto* m = qobject_cast<Memo*>(w); m && (hidden || !parent->rect().intersects(w->geometry())))
        m->SetDeferred(true);
    controls_.insert(name, w);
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

void Form::Show()
{
    Centre();
    show();
    // The window manager adds the frame when the window is first mapped.
    QTimer::singleShot(0, this, &Form::Centre);
}

void Form::Centre()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || isMaximized())
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
}

} // namespace lumetra

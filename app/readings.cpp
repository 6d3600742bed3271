/*
 * Turns Chinese text into readings with the reading engine, either row by row for the window's
 * boxes or as one ruby page, and keeps the user's choices in a settings file. Both conversions get
 * their table and user words from LoadEngine, turn the choices into options through Reading and
 * Writing, and build a ReadingLines converter from them. The box conversion groups rows into
 * paragraphs and runs them in an EngineBatch on a helper thread, while the calling thread reports
 * progress and fills the output box after the join. There a failed load becomes failed rows; for
 * the page it goes to the caller as an Exception.
 */
#include "app/readings.h"

#include "base/exception.h"
#include "base/systemerror.h"
#include "base/worker.h"
#include "conversion/transliterator.h"
#include "platform/textbox.h"
#include "reading/engine.h"
#include "render/document.h"
#include "render/readinglines.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace lumetra {

namespace {

using reading::ToneStyle;

// These names are what the settings file holds: Save writes them and Load looks them up, so
// renaming one loses choices already remembered. "byword" and "zhuyin" share the same key but are
// not tone styles, so they are handled apart.
constexpr std::pair<const char*, ToneStyle> kTones[] = {
    {"marks", ToneStyle::Marks}, {"numbers", ToneStyle::Numbers}, {"none", ToneStyle::None}};

QSettings Settings()
{
    // QSettings cannot be copied; returning the temporary directly builds it in the caller's
    // variable.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("lumetra"),
                     QStringLiteral("lumetra"));
}

// What is wrong with a words file, and where, in Chinese.
QString WordsFileMessage(const reading::WordsFault& f)
{
    const QString file = QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(f.file)));
    const QString word = QString::fromStdString(f.word), item = QString::fromStdString(f.item);
    QString cause;
    // Faults of the whole file return their own sentence, as they have no line to name. The others
    // set only the cause and share the sentence with the line number at the end.
    switch (f.kind) {
    case reading::WordsFault::Unreadable:
        return QStringLiteral("无法读取用户词表“%1”：%2。").arg(file, SystemErrorText(f.error));
    case reading::WordsFault::InvalidUtf8: cause = QStringLiteral("这一行不是 UTF-8 文字"); break;
    case reading::WordsFault::NotACharacter:
        cause = QStringLiteral("“%1”里的“%2”不是读音表里的汉字").arg(word, item);
        break;
    case reading::WordsFault::NoReading: cause = QStringLiteral("“%1”没有读音").arg(word); break;
    case reading::WordsFault::CountMismatch:
        cause = QStringLiteral("“%1”有 %2 个字，却有 %3 个音节").arg(word).arg(f.characters).arg(f.syllables);
        break;
    case reading::WordsFault::UnknownSyllable: cause = QStringLiteral("“%1”不是音节").arg(item); break;
    case reading::WordsFault::ExtraField:
        cause = QStringLiteral("“%1”的读音之后还有“%2”（每行只写一个词）").arg(word, item);
        break;
    case reading::WordsFault::LineTooLong:
        cause = QStringLiteral("这一行超过 %1 字节").arg(reading::WordsFault::kMaxLineBytes);
        break;
    case reading::WordsFault::FileTooLarge:
        // The shift turns bytes into MiB: 3145728 >> 20 is 3.
        return QStringLiteral("用户词表“%1”超过 %2 MiB，无法读取。").arg(file).arg(reading::WordsFault::kMaxFileBytes >> 20);
    }
    return QStringLiteral("用户词表“%1”第 %2 行有误：%3。").arg(file).arg(f.line).arg(cause);
}

// The installed reading table, read once for the life of the program.
std::shared_ptr<const reading::ReadingTable> InstalledTable()
{
    static std::mutex mutex;
    static std::shared_ptr<const reading::ReadingTable> table;
    // The lock is held through the load, so a second caller waits for the table instead of reading
    // it again. If the load throws, the table stays null and the next call tries again.
    std::lock_guard lock(mutex);
    if (!table) {
        try {
            table = reading::OpenTable({});
        } catch (const reading::EngineError& e) {
            throw Exception(QStringLiteral("无法读取读音表：%1。").arg(QString::fromUtf8(e.what())).toStdString());
        }
    }
    return table;
}

// What the choices read from, loaded now: its failure is every row's.
struct EngineData {
    std::shared_ptr<const reading::ReadingTable> table;
    // Null when the readings come from the rule text instead of the installed table.
    std::shared_ptr<const reading::UserWords> user;
};

// Memo_PY is read only when the choices do not ask for words; with inWords it may be any box.
// Engine errors leave here as Exception, which is what ConvertMemoByEngine catches.
EngineData LoadEngine(const TextBox& Memo_PY, const ReadingChoices& choices)
{
    if (!choices.inWords) {
        const Transliterator rule(Memo_PY.Text(), Transliterator::Scope::HeadsOnly);
        return {reading::TableOfRule(rule.Outputs()), nullptr};
    }
    EngineData data{InstalledTable(), nullptr};
    try {
        data.user = reading::LoadUserWords(data.table, {}, true);
    } catch (const reading::EngineError& e) {
        // A fault with details names the file and mostly the line; otherwise the engine's own text
        // has to do.
        throw Exception((e.words ? WordsFileMessage(*e.words)
                                 : QStringLiteral("无法读取用户词表：%1。").arg(QString::fromUtf8(e.what())))
                            .toStdString());
    }
    return data;
}

render::WriteOptions Writing(const ReadingChoices& choices, render::Format format)
{
    render::WriteOptions options;
    options.tone = choices.tone;
    options.format = format;
    // byWord counts only together with inWords, and bopomofo gives way to it. With inWords off and
    // both byWord and zhuyin set, the result is bopomofo, not by word.
    options.byWord = choices.inWords && choices.byWord;
    if (choices.zhuyin && !options.byWord)
        options.form = reading::SyllableForm::Zhuyin;
    return options;
}

reading::ReadOptions Reading(const ReadingChoices& choices)
{
    reading::ReadOptions options;
    // The same test as in Writing, so that reading and writing agree on whether the text goes by
    // word.
    options.byWord = choices.inWords && choices.byWord;
    return options;
}

// The paragraphs of a box's first `rows` rows, each in UTF-8 with the byte
// where each of its rows ends, and the first row it holds: each paragraph
// is read whole, so that a word the box wraps keeps its reading, and
// written back row by row.
struct Paragraph {
    std::string utf8;
    // Offsets from the start of the paragraph, not row lengths: rows 银行 and 行, at three bytes a
    // character, give 6 and 9.
    std::vector<std::size_t> ends;
    std::size_t firstRow;
};

std::vector<Paragraph> Paragraphs(const TextBox& box, int rows)
{
    // A paragraph's rows, one after another, are the paragraph.
    std::vector<Paragraph> out;
    int current = -1;
    for (int i = 0; i < rows; ++i) {
        QString row;
        const int paragraph = box.LineSpan(i, &row).paragraph;
        // The test for an empty list makes the first row open a paragraph whatever number it
        // carries.
        if (out.empty() || paragraph != current) {
            current = paragraph;
            out.push_back({{}, {}, static_cast<std::size_t>(i)});
        }
        Paragraph& p = out.back();
        p.utf8 += row.toStdString();
        // An empty row adds no bytes but still gets an end, so the number of ends is the
        // paragraph's number of rows.
        p.ends.push_back(p.utf8.size());
    }
    return out;
}

// Paragraphs converted in order on a helper thread, row by row; the window
// reads how many rows are done and can cancel.
class EngineBatch {
public:
    // The converter is held by reference and must outlive the batch. The results get their full
    // size here, so the helper thread fills existing slots and never grows the list.
    EngineBatch(const render::ReadingLines& converter, std::vector<Paragraph> paragraphs, std::size_t rows)
        : converter_(converter),
          workspace_(converter.Reader()),
          paragraphs_(std::move(paragraphs)),
          results_(rows)
    {
    }
    void Run(std::stop_token stop)
    {
        for (const Paragraph& p : paragraphs_) {
            // Looked at only between paragraphs, so a cancelled run still completes the paragraph
            // in hand.
            if (stop.stop_requested() || cancelled_)
                break;
            try {
                std::vector<std::string> rows = converter_.ConvertStretches(workspace_, p.utf8, p.ends);
                for (std::size_t k = 0; k < rows.size(); ++k)
                    results_[p.firstRow + k] = std::move(rows[k]);
            } catch (const std::bad_alloc&) {
                // This paragraph's rows and the rest fail, as rows the rule
                // cannot convert do.
                std::lock_guard lock(mutex_);
                failedFrom_ = p.firstRow;
                error_ = QStringLiteral("内存不足。");
                // All rows count as finished, so the caller's loop ends and the failed rows appear
                // as empty lines.
                finished_ = results_.size();
                done_ = true;
                doneChanged_.notify_all();
                return;
            }
            // Set after the paragraph's rows are stored. Paragraphs come in order without gaps, so
            // this is the count of all rows done: three rows starting at row 4 make it 7.
            finished_ = p.firstRow + p.ends.size();
        }
        // Setting the flag under the mutex keeps WaitDone from missing the notice between its test
        // and its sleep.
        std::lock_guard lock(mutex_);
        done_ = true;
        doneChanged_.notify_all();
    }
    std::size_t Finished() const { return finished_; }
    // Waits until the batch is done or `wait` has passed.
    void WaitDone(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        doneChanged_.wait_for(lock, wait, [this] { return done_; });
    }
    void Cancel() { cancelled_ = true; }
    // Reads the results without a lock, so call it once the helper thread has been joined, with n
    // no larger than Finished().
    QStringList Results(std::size_t n) const
    {
        QStringList lines;
        for (std::size_t i = 0; i < n; ++i)
            lines << (i < failedFrom_ ? QString::fromUtf8(results_[i]) : QString());
        return lines;
    }
    std::size_t FailedFrom() const { return failedFrom_; }
    QString Error() const
    {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    const render::ReadingLines& converter_;
    render::ReadingLines::Workspace workspace_; // the helper thread's
    std::vector<Paragraph> paragraphs_;
    std::vector<std::string> results_;
    std::atomic<std::size_t> finished_{0};
    std::atomic<bool> cancelled_{false};
    // The largest value stands for no failure: every row index is below it, so no separate flag is
    // needed.
    std::atomic<std::size_t> failedFrom_{~std::size_t{0}};
    // Guards done_ and error_; mutable so that the const Error() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable doneChanged_;
    bool done_ = false;
    QString error_;
};

} // namespace

QString PageFolder()
{
    return Settings().value(QStringLiteral("page/folder")).toString();
}

void RememberPageFolder(const QString& folder)
{
    QSettings s = Settings();
    // An unchanged folder is not written again.
    if (s.value(QStringLiteral("page/folder")).toString() != folder)
        s.setValue(QStringLiteral("page/folder"), folder);
}

// The texts carry no full stop, because callers set them inside a sentence. Writing changes the
// wording only where the cause reads differently for a file being written.
QString SystemErrorText(int error, bool writing)
{
    switch (error) {
    case ENOENT: return writing ? QStringLiteral("文件夹不存在或不能在其中建立文件") : QStringLiteral("文件不存在");
    case EACCES:
    case EPERM: return writing ? QStringLiteral("没有写入权限") : QStringLiteral("没有读取它的权限");
    case EROFS: return QStringLiteral("文件系统是只读的");
    case ENOSPC: return QStringLiteral("磁盘已满");
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ELOOP: return QStringLiteral("符号链接的层数太多");
    case EIO: return writing ? QStringLiteral("写入时出错") : QStringLiteral("读取时出错");
    default: return QString::fromLocal8Bit(SystemError(error));
    }
}

ReadingChoices ReadingChoices::Load()
{
    ReadingChoices c;
    QSettings s = Settings();
    if (s.status() != QSettings::NoError)
        return c;
    c.inWords = s.value(QStringLiteral("reading/inWords")).toString() == QLatin1String("true");
    const QString tone = s.value(QStringLiteral("reading/tone")).toString();
    // A name not in the table, including "byword" and "zhuyin", leaves the default, tone marks.
    for (const auto& [name, style] : kTones)
        if (tone == QLatin1String(name))
            c.tone = style;
    // A stored "byword" without inWords is dropped, which keeps the rule that writing by word
    // needs the words.
    c.byWord = c.inWords && tone == QLatin1String("byword");
    c.zhuyin = tone == QLatin1String("zhuyin");
    return c;
}

void ReadingChoices::Save() const
{
    QSettings s = Settings();
    s.setValue(QStringLiteral("reading/inWords"), inWords ? QStringLiteral("true") : QStringLiteral("false"));
    // One key holds the whole tone choice: byword goes before zhuyin, and both before the style's
    // name. A style other than marks is therefore not remembered beside either of them.
    for (const auto& [name, style] : kTones)
        if (style == tone)
            s.setValue(QStringLiteral("reading/tone"),
                       QLatin1String(byWord ? "byword" : zhuyin ? "zhuyin" : name));
}

ConvertReport ConvertMemoByEngine(TextBox& Memo1, TextBox& Memo2, const TextBox& Memo_PY,
                                  const ReadingChoices& choices, const ConvertProgress& progress)
{
    using namespace std::chrono_literals;
    Memo2.Clear();
    ConvertReport report;
    report.total = Memo1.Count();
    if (report.total == 0)
        return report;
    std::unique_ptr<render::ReadingLines> converter;
    try {
        EngineData data = LoadEngine(Memo_PY, choices);
        converter = std::make_unique<render::ReadingLines>(std::move(data.table), Reading(choices),
                                                           Writing(choices, render::Format::Text),
                                                           std::move(data.user));
    } catch (const Exception& e) {
        // One empty line for each input row keeps the two boxes row for row alike even when
        // nothing could be loaded.
        QStringList empty;
        for (int i = 0; i < report.total; ++i)
            empty << QString();
        Memo2.AddLines(empty);
        report.added = report.failed = report.total;
        report.firstFailed = 0;
        report.firstError = QString::fromStdString(e.Message());
        return report;
    }
    EngineBatch batch(*converter, Paragraphs(Memo1, report.total), static_cast<std::size_t>(report.total));
    std::size_t finished = 0;
    {
        // Leaving this block, also by an exception from progress, asks the thread to stop and
        // joins it. The batch and converter are declared outside, so they outlive the thread that
        // uses them.
        std::jthread worker([&batch](std::stop_token stop) { batch.Run(stop); });
        const auto n = static_cast<std::size_t>(report.total);
        while ((finished = batch.Finished()) < n) {
            if (progress && !progress(static_cast<int>(finished), report.total)) {
                batch.Cancel();
                break;
            }
            // Paces the progress calls at about 20 ms, and returns early once the batch is done.
            batch.WaitDone(20ms);
        }
    } // joined: the batch is done with
    // Read again after the join, since the helper may have completed a paragraph after the last
    // look: cancelled at 40 within a three-row paragraph, it ends at 43.
    finished = batch.Finished();
    Memo2.AddLines(batch.Results(finished));
    report.added = static_cast<int>(finished);
    // With 10 rows and memory running out in the paragraph that starts at row 6, finished is 10,
    // so 4 rows failed and the first is 6, counted from 0.
    if (batch.FailedFrom() < finished) {
        report.failed = static_cast<int>(finished - batch.FailedFrom());
        report.firstFailed = static_cast<int>(batch.FailedFrom());
        report.firstError = batch.Error();
    }
    return report;
}

QByteArray RubyPage(const QString& text, const ReadingChoices& asked)
{
    ReadingChoices choices = asked;
    // A page is always read in context, whatever the window's choice; the caller's choices stay as
    // they are.
    choices.inWords = true;
    // Only fills the parameter: with inWords set, LoadEngine does not read the box.
    StringBox none;
    const EngineData data = LoadEngine(none, choices);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const std::string utf8 = lines.toStdString();
    // Headed as the tool heads a page of standard input: by its first words.
    const render::DocumentInfo info = render::DescribeDocument({}, utf8, *data.table);
    const render::WriteOptions writing = Writing(choices, render::Format::Ruby);
    const render::ReadingLines converter(data.table, Reading(choices), writing, data.user, info.script);
    // Head, body and tail are given the same writing options, so the parts of the page match.
    std::string page = render::DocumentHead(info, writing);
    page += converter.ConvertText(utf8);
    page += render::DocumentTail(writing);
    return QByteArray::fromStdString(page);
}

} // namespace lumetra

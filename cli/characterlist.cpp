/*
 * Turns a list option's value into a sorted set of Chinese characters. The bytes come from the
 * value itself or, after '@', from ReadList, which bounds how much it takes in; both then pass
 * through one UTF-8 scan that keeps the Han characters. Problems leave as stream::Failure, so a
 * caller gets either a non-empty list or an exception.
 */
#include "cli/characterlist.h"

#include "base/quote.h"
#include "base/systemerror.h"
#include "reading/charsets.h"
#include "stream/position.h"
#include "stream/streamconverter.h"
#include "text/encoding.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::cli {

namespace {

using stream::Failure;

std::string ReadList(const std::string& path)
{
    const std::string name = Escaped(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Failure{stream::kIoError, "cannot read the character list '" + name + "': " + SystemError(errno)};
    // Closes the descriptor on the return and on every throw below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Failure{stream::kIoError, "cannot read the character list '" + name + "': " + SystemError(errno)};
    // A directory can be opened read-only, so it has to be caught here rather than at open.
    if (S_ISDIR(st.st_mode))
        throw Failure{stream::kIoError, "cannot read the character list '" + name + "': " + SystemError(EISDIR)};
    // To its bound and no further: an endless input stops there.
    std::string text;
    char buffer[65536];
    // With <=, a file of exactly kMaxListBytes gets the one more read that finds its end; a single
    // byte beyond that ends the loop and is refused.
    while (text.size() <= kMaxListBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure{stream::kIoError, "cannot read the character list '" + name + "': " + SystemError(errno)};
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    throw Failure{stream::kUsageError, "the character list '" + name + "' is larger than " +
                                           std::to_string(kMaxListBytes >> 20) + " MiB"};
}

} // namespace

std::u32string CharacterList(const std::string& value, std::string_view option)
{
    const bool file = value.starts_with("@");
    const std::string text = file ? ReadList(value.substr(1)) : value;
    const std::string name = file ? Escaped(value.substr(1)) : std::string(option);
    std::u32string list;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const begin = p;
    const auto* const end = p + text.size();
    while (p < end) {
        // ASCII needs no scan: the byte is its own code point, of length 1.
        const Utf8Sequence s = *p < 0x80 ? Utf8Sequence{*p, 1, true, false}
                                         : ScanUtf8(p, static_cast<std::size_t>(end - p));
        if (!s.valid) {
            // Where it is, as for any input.
            std::u16string before;
            // The bytes before p have all passed the scan; they are decoded again only so that
            // Position can advance over them to the failing place.
            Decode(InputEncoding::Utf8, text.data(), static_cast<std::size_t>(p - begin), true, false, before);
            stream::Position at;
            at.Advance(before.data(), before.size());
            DecodeStatus status;
            std::u16string ignored;
            // Decoded for its status alone, which the message needs; the text is dropped.
            status = Decode(InputEncoding::Utf8, reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p),
                            true, false, ignored);
            throw Failure{stream::kBadData,
                          "character list: " + stream::InvalidInputMessage(name, at, InputEncoding::Utf8,
                                                                           static_cast<std::size_t>(p - begin),
                                                                           reinterpret_cast<const char*>(p), status)};
        }
        if (reading::IsHan(static_cast<char32_t>(s.codePoint)))
            list.push_back(static_cast<char32_t>(s.codePoint));
        p += s.length;
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first: 国中国 becomes
    // 中国国, then 中国.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.empty())
        throw Failure{stream::kUsageError, "the character list '" + (file ? name : Escaped(value)) +
                                               "' holds no Chinese character"};
    return list;
}

} // namespace lumetra::cli

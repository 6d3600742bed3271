/*
 * Wraps the generated rule tables as a LineConverter, whose calls go straight to a
 * Utf8Transliterator built for the scope asked for, and the generated window readings as a
 * ReadingTable.
 */
#include "stream/defaultrule.h"

#include "reading/readingtable.h"

namespace lumetra::stream {

namespace {

class RuleLines : public LineConverter {
public:
    explicit RuleLines(const Utf8Tables& tables) : utf8_(tables) {}
    // The workspace and line number go unused: the result depends on the bytes and replaceInvalid
    // alone.
    Result Convert(Workspace*, const char* in, std::size_t n, char* out, bool replaceInvalid,
                   std::uint64_t) const override
    {
        return utf8_.Convert(in, n, out, replaceInvalid);
    }
    std::size_t OutputBound(std::size_t n) const override { return utf8_.OutputBound(n); }

private:
    Utf8Transliterator utf8_;
};

} // namespace

std::unique_ptr<LineConverter> DefaultRuleLines(RuleScope scope)
{
    return std::make_unique<RuleLines>(DefaultRuleTables(scope));
}

std::shared_ptr<const reading::ReadingTable> WindowReadingTable()
{
    const WindowReadings& w = DefaultWindowReadings();
    return reading::ReadingTable::FromConstant(w.syllableOffsets, w.syllableText, w.first, w.dense);
}

} // namespace lumetra::stream

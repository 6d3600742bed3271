#include "reading/context.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace lumetra::reading;
using namespace lumetra::reading::format;

namespace {

// A line built by hand: its characters (those in `read` are read, the rest
// are not), cut into the words given as [begin, end) with their classes and
// keys; words of different runs are apart by a character not read.
struct Line {
    Line(std::u32string text, std::u32string read, std::vector<ReadWord> words)
    {
        line.Reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            line.text[i] = text[i];
            line.entries[i] = read.find(text[i]) != std::u32string::npos ? &entry : nullptr;
        }
        line.size = line.context = text.size();
        for (std::size_t k = 0; k < words.size(); ++k)
            line.words[k] = words[k];
        line.wordCount = words.size();
    }
    Character entry{};
    ReadLine line;
};

ReadWord W(std::uint32_t begin, std::uint32_t end, std::uint8_t cls, std::uint32_t key)
{
    return {begin, end, end - begin == 1 ? ReadWord::Alone : ReadWord::Pair, cls, 0, key, nullptr};
}

using Context = std::tuple<int, std::uint32_t, std::uint32_t>;

std::vector<Context> Contexts(const ReadLine& line, std::size_t t, unsigned kinds = ~0u)
{
    std::vector<Context> out;
    ForEachContext(Around(line, FirstWordOfRun(line, t), t), kinds,
                   [&](RuleKind kind, char32_t a, char32_t b) { out.emplace_back(kind, a, b); });
    return out;
}

} // namespace

// What rules name around a character: the characters next to it in the
// line (past the line's ends, its start and end marks), and the words of
// its own run with their classes; never a word of another run.
TEST(Context, RulesNameTheCharactersAndTheWordsOfTheRun)
{
    // 他们/很/长，城/长 : two runs, 长 alone in each.
    Line l(U"他们很长，城长", U"他们很长城",
           {W(0, 2, kPronoun, 0x200001), W(2, 3, kAdverb, U'很'), W(3, 4, kAdjective, U'长'), W(5, 6, kNoun, U'城'),
            W(6, 7, kAdjective, U'长')});
    const std::vector<Context> first = Contexts(l.line, 2), last = Contexts(l.line, 4);
    const std::vector<Context> expectedFirst = {
        {kPrevious, U'很', 0},
        {kNext, U'，', 0},
        {kTwoBefore, U'们', U'很'},
        {kTwoAfter, U'，', U'城'},
        {kAround, U'很', U'，'},
        {kPreviousClass, kAdverb, 0},
        {kNextClass, kNoWordClass, 0}, // 城 is in the next run
        {kClassAround, kAdverb, kNoWordClass},
        {kPreviousWord, U'很', 0},
        {kEarlierWord, 0x200001, 0},
        {kEarlierWord, U'很', 0},
    };
    std::vector<Context> got(first.begin(), first.end());
    // The classes no later word of the run has: all of them.
    std::erase_if(got, [](const Context& c) { return std::get<0>(c) == kNoLaterClass; });
    EXPECT_EQ(got, expectedFirst);
    EXPECT_EQ(first.size() - got.size(), kNoWordClass);
    EXPECT_EQ(last[0], Context(kPrevious, U'城', 0));
    EXPECT_EQ(last[1], Context(kNext, kLineEnd, 0));
    EXPECT_EQ(last[3], Context(kTwoAfter, kLineEnd, kLineEnd));
    // Only the kinds asked for.
    EXPECT_EQ(Contexts(l.line, 2, 1u << kAround), (std::vector<Context>{{kAround, U'很', U'，'}}));
}

TEST(Context, RunsAndDoubledCharacters)
{
    // 慢慢/地 in one run, then 走 after a space.
    Line l(U"慢慢地 走", U"慢地走",
           {W(0, 1, kAdjective, U'慢'), W(1, 2, kAdjective, U'慢'), W(2, 3, kParticle, U'地'), W(4, 5, kVerb, U'走')});
    EXPECT_EQ(FirstWordOfRun(l.line, 2), 0u);
    EXPECT_EQ(FirstWordOfRun(l.line, 3), 3u);
    const Around around(l.line, 0, 2);
    EXPECT_TRUE(around.DoubledBefore());
    EXPECT_FALSE(around.HasWordAfter());
    EXPECT_EQ(around.EndOfRun(), 3u);
    EXPECT_EQ(around.Shape(1), kShapePunctuation);
    EXPECT_EQ(around.Shape(-1), kShapeRead);
    EXPECT_EQ(around.Shape(-3), kShapeEdge);
    EXPECT_TRUE(around.AmongWords());
    EXPECT_FALSE(Around(l.line, 3, 3).AmongWords()); // 走 alone in its run
}

// A model's features: the same contexts as keys, the user's words (whose
// key is no table word's) folded into one key, and what the rules read.
TEST(Context, FeaturesAreKeysOfTheContexts)
{
    Line l(U"a长了", U"长了", {W(1, 2, kAdjective, U'长'), W(2, 3, kParticle, 0xFFFFFFFF)});
    std::vector<std::uint64_t> keys;
    ForEachFeature(Around(l.line, 0, 0), 7, true, [&](std::uint64_t key) { keys.push_back(key); });
    auto has = [&](std::uint64_t key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    EXPECT_TRUE(has(FeatureKey(kFeaturePrevious, U'a')));
    EXPECT_TRUE(has(FeatureKey(kFeatureNext, U'了')));
    EXPECT_TRUE(has(FeatureKey(kFeatureThirdBefore, kLineStart)));
    EXPECT_TRUE(has(FeatureKey(kFeatureNextWord, 0xFFFFFF)));
    EXPECT_TRUE(has(FeatureKey(kFeatureShapeAround, kShapeOther, kShapeRead)));
    EXPECT_TRUE(has(FeatureKey(kFeatureRules, 7, 1)));
    EXPECT_FALSE(has(FeatureKey(kFeaturePreviousWord, 0))); // no word before it in its run
    EXPECT_NE(FeatureKey(kFeatureTwoBefore, 1, 2), FeatureKey(kFeatureTwoBefore, 2, 1));
}

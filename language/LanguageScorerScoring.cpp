// Scoring one rendering against one language profile: dictionary bonuses plus bigram and
// trigram weights, with a jamo-based variant for Korean.
#include <cmath>

#include "language/LanguageScorer.h"
#include "language/ScorerText.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

constexpr char32_t kFirstSyllable = 0xAC00;
constexpr char32_t kLastSyllable = 0xD7A3;
// Precomposed syllables are numbered initial by initial, then vowel by vowel, then final by
// final (the first "final" being none).
constexpr char32_t kSyllablesPerInitial = 588;
constexpr char32_t kSyllablesPerVowel = 28;
constexpr std::u32string_view kInitials = U"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
constexpr std::u32string_view kVowels = U"ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ";
// Index 0 means "no final consonant".
constexpr std::u32string_view kFinals = U" ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";

// A two-set keyboard types a double final consonant as its two parts.
struct DoubleFinal {
    char32_t final;
    char32_t keep;
    char32_t move;
};
constexpr DoubleFinal kDoubleFinals[] = {
    {U'ㄳ', U'ㄱ', U'ㅅ'}, {U'ㄵ', U'ㄴ', U'ㅈ'}, {U'ㄶ', U'ㄴ', U'ㅎ'}, {U'ㄺ', U'ㄹ', U'ㄱ'},
    {U'ㄻ', U'ㄹ', U'ㅁ'}, {U'ㄼ', U'ㄹ', U'ㅂ'}, {U'ㄽ', U'ㄹ', U'ㅅ'}, {U'ㄾ', U'ㄹ', U'ㅌ'},
    {U'ㄿ', U'ㄹ', U'ㅍ'}, {U'ㅀ', U'ㄹ', U'ㅎ'}, {U'ㅄ', U'ㅂ', U'ㅅ'},
};

bool isSyllable(char32_t codePoint) {
    return codePoint >= kFirstSyllable && codePoint <= kLastSyllable;
}

// Appends the jamo of one precomposed syllable.
void appendJamo(char32_t syllable, std::u32string& out) {
    const char32_t index = syllable - kFirstSyllable;
    out.push_back(kInitials[index / kSyllablesPerInitial]);
    out.push_back(kVowels[(index % kSyllablesPerInitial) / kSyllablesPerVowel]);
    const char32_t final = kFinals[index % kSyllablesPerVowel];
    if (index % kSyllablesPerVowel == 0) return;
    for (const DoubleFinal& pair : kDoubleFinals) {
        if (pair.final != final) continue;
        out.push_back(pair.keep);
        out.push_back(pair.move);
        return;
    }
    out.push_back(final);
}

// The keys a Korean word is typed with: the jamo of each syllable, and the first code point of
// every other character.
std::u32string jamoSequence(const ScorerText& text) {
    std::u32string jamo;
    for (std::size_t i = 0; i < text.characterCount(); ++i) {
        const std::u32string_view character = text.character(i);
        if (character.size() == 1 && isSyllable(character.front()))
            appendJamo(character.front(), jamo);
        else
            jamo.push_back(character.front());
    }
    return jamo;
}

// Score weights.

// A one-letter word on the language's list, and a two-letter one (plus its bigram).
constexpr double kOneLetterWordScore = 100;
constexpr double kTwoLetterWordScore = 80;
// A two-letter word's bigram weight is scaled by this.
constexpr double kTwoLetterBigramWeight = 100;
// Added for a dictionary word (Korean: a common word) of three or more letters.
constexpr double kDictionaryWordBonus = 50;
// The mean bigram and the mean trigram weight are each scaled by this.
constexpr double kNgramWeight = 500;
// A word with mostly unknown bigrams keeps this share of its n-gram score.
constexpr double kIllFormedFactor = 0.5;
// Up to this many letters the n-gram score is not scaled by length.
constexpr std::size_t kUnscaledMaxLength = 6;
// Longer words: the n-gram score grows with the logarithm of the length, by this slope.
constexpr double kLengthFactorSlope = 0.3;
// Longer ill-formed words score the geometric mean of smoothed weights, scaled by this. Each
// weight blends a trigram and a bigram by the shares, plus the smoothing so that no gap is zero.
constexpr double kGeometricMeanWeight = 1000;
constexpr double kSmoothedTrigramShare = 0.5;
constexpr double kSmoothedBigramShare = 0.5;
constexpr double kSmoothing = 0.001;

bool contains(const WordSet* set, std::string_view word) {
    return set && set->contains(word);
}

// The word without what is no letter before and after it; empty when nothing is left.
std::string_view letterCore(std::string_view word) {
    std::size_t begin = 0;
    while (begin < word.size()) {
        std::size_t next = begin;
        if (isLetter(nextCodePoint(word, next))) break;
        begin = next;
    }
    std::size_t end = begin;
    for (std::size_t position = begin; position < word.size();)
        if (isLetter(nextCodePoint(word, position))) end = position;
    return word.substr(begin, end - begin);
}

}  // namespace

std::string LanguageScorer::hangulToJamo(std::string_view text) {
    const ScorerText parsed(text, false);
    std::u32string out;
    for (std::size_t i = 0; i < parsed.characterCount(); ++i) {
        const std::u32string_view character = parsed.character(i);
        if (character.size() == 1 && isSyllable(character.front()))
            appendJamo(character.front(), out);
        else
            out.append(character);
    }
    return encodeUtf8(out);
}

std::string_view LanguageScorer::withoutEdgePunctuation(std::string_view word) {
    static constexpr std::u32string_view kOpening = U"([{\"'«„“‘";
    static constexpr std::u32string_view kClosing = U")]}\"'»”’.,;:!?…";
    std::size_t begin = 0;
    while (begin < word.size()) {
        std::size_t next = begin;
        if (kOpening.find(nextCodePoint(word, next)) == std::u32string_view::npos) break;
        begin = next;
    }
    std::size_t end = begin;
    // The end of the last code point that is no closing punctuation.
    for (std::size_t position = begin; position < word.size();)
        if (kClosing.find(nextCodePoint(word, position)) == std::u32string_view::npos)
            end = position;
    if (end <= begin) return word;
    return word.substr(begin, end - begin);
}

double LanguageScorer::score(std::string_view word, const LanguageProfile& profile) const {
    return scoreWord(word, profile).score;
}

std::optional<double> LanguageScorer::letterEvidence(std::string_view word,
                                                     std::string_view code) const {
    const LetterModel* model = profiles_->letterModel(code);
    if (!model) return std::nullopt;
    return model->evidence(ScorerText(word, true).codePoints());
}

bool LanguageScorer::readsAsWordOf(std::string_view word, std::string_view code) const {
    const std::string_view core = letterCore(word);
    if (profiles_->isKnownWord(word, code) || (!core.empty() && profiles_->isKnownWord(core, code)))
        return true;
    const std::optional<double> evidence = letterEvidence(word, code);
    return !evidence || *evidence >= kMinLetterEvidence;
}

LanguageScorer::WordScore LanguageScorer::scoreWord(std::string_view word,
                                                    const LanguageProfile& profile) const {
    if (profile.code == "ko") return scoreKorean(word);
    // Keys that are letters in the typed layout may be punctuation in this one: "ифырб" typed
    // for "bash," is the word "bash" and a comma.
    if (const std::string_view inner = withoutEdgePunctuation(word); inner.size() < word.size()) {
        WordScore result = scoreWord(inner, profile);
        result.known = result.known || profiles_->isKnownWord(word, profile.code);
        result.coreKnown = result.coreKnown || result.known;
        return result;
    }
    const std::string_view code = profile.code;
    const ScorerText text(word, true);
    const std::size_t n = text.characterCount();
    WordScore result;
    if (n == 0) return result;
    result.known = profiles_->isKnownWord(word, code);
    const std::u32string& s = text.codePoints();
    const std::size_t scalars = s.size();
    const NgramTable* bigrams = profiles_->bigrams(code);
    const NgramTable* trigrams = profiles_->trigrams(code);
    auto bigram = [&](std::size_t i) { return bigrams ? bigrams->bigram(s[i], s[i + 1]) : 0.0; };
    auto trigram = [&](std::size_t i) {
        return trigrams ? trigrams->trigram(s[i], s[i + 1], s[i + 2]) : 0.0;
    };

    if (n == 1) {
        result.score = contains(profiles_->words1Set(code), word) ? kOneLetterWordScore : 0;
        return result;
    }
    if (n == 2) {
        result.score = contains(profiles_->words2Set(code), word) ? kTwoLetterWordScore : 0;
        if (scalars == 2) result.score += kTwoLetterBigramWeight * bigram(0);
        return result;
    }

    const double bonus = result.known ? kDictionaryWordBonus : 0;
    const std::size_t l = scalars - 1;  // bigram count
    double bigramSum = 0;
    std::size_t hits = 0;
    for (std::size_t i = 0; i < l; ++i) {
        const double b = bigram(i);
        bigramSum += b;
        if (b > 0) ++hits;
    }
    const bool wellFormed = 2 * hits >= l || result.known;
    if (const LetterModel* model = profiles_->letterModel(code)) {
        result.evidence = model->evidence(s);
        const std::string_view core = letterCore(word);
        result.coreKnown = result.known || (!core.empty() && core.size() < word.size() &&
                                            profiles_->isKnownWord(core, code));
    }
    double trigramSum = 0;
    for (std::size_t j = 0; j + 2 < scalars; ++j) trigramSum += trigram(j);

    if (n <= kUnscaledMaxLength) {
        const double b = bigramSum / static_cast<double>(l);
        const double t = scalars >= 3 ? trigramSum / static_cast<double>(scalars - 2) : 0;
        result.score =
            bonus + (kNgramWeight * b + kNgramWeight * t) * (wellFormed ? 1.0 : kIllFormedFactor);
        return result;
    }

    const double lengthFactor =
        std::log(static_cast<double>(n) / static_cast<double>(kUnscaledMaxLength)) *
            kLengthFactorSlope +
        1;
    if (wellFormed) {
        // The trigram centred on each bigram after the first: the same sum as above.
        result.score =
            bonus + lengthFactor * (kNgramWeight * bigramSum / static_cast<double>(l) +
                                    kNgramWeight * trigramSum / static_cast<double>(scalars - 2));
        return result;
    }
    // Mostly unknown bigrams: the geometric mean of smoothed weights punishes every gap.
    double logSum = 0;
    for (std::size_t i = 0; i < l; ++i) {
        const double t = i >= 1 ? trigram(i - 1) : 0.0;
        logSum +=
            std::log(kSmoothedTrigramShare * t + kSmoothedBigramShare * bigram(i) + kSmoothing);
    }
    result.score =
        bonus + lengthFactor * kGeometricMeanWeight * std::exp(logSum / static_cast<double>(l));
    return result;
}

LanguageScorer::WordScore LanguageScorer::scoreKorean(std::string_view word) const {
    constexpr std::string_view code = "ko";
    const ScorerText text(word, false);
    const std::size_t n = text.characterCount();
    WordScore result;
    result.known = profiles_->isKnownWord(word, code);
    if (n == 1) {
        result.score = contains(profiles_->words1Set(code), word) ? kOneLetterWordScore : 0;
        return result;
    }
    double base = 0;
    if (n == 2 && contains(profiles_->words2Set(code), word)) base = kTwoLetterWordScore;
    if (n >= 3 && contains(profiles_->commonWordSet(code), word)) base = kDictionaryWordBonus;
    const std::u32string jamo = jamoSequence(text);
    const std::size_t h = jamo.size();
    result.score = base;
    if (h < 2) return result;
    const NgramTable* bigrams = profiles_->bigrams(code);
    const NgramTable* trigrams = profiles_->trigrams(code);
    double bigramSum = 0;
    for (std::size_t i = 0; bigrams && i + 1 < h; ++i)
        bigramSum += bigrams->bigram(jamo[i], jamo[i + 1]);
    result.score += kNgramWeight * bigramSum / static_cast<double>(h - 1);
    if (h > 2) {
        double trigramSum = 0;
        for (std::size_t j = 0; trigrams && j + 2 < h; ++j)
            trigramSum += trigrams->trigram(jamo[j], jamo[j + 1], jamo[j + 2]);
        result.score += kNgramWeight * trigramSum / static_cast<double>(h - 2);
    }
    return result;
}

}  // namespace tavix

"""N-gram weights and a small copy of the application's scorer, to tune and check the weights.

The scorer here mirrors the application's rules for scoring a rendering and for deciding
between renderings (without the user's word lists, Korean and code indicators), so that the
builder can report what its weights do against the fixed thresholds. The application's C++
scorer is the reference; this copy only has to be close enough to choose the scale.
"""

import math
import unicodedata

MIN_THRESHOLD = 30.0
CONFIDENCE = 2.0
GIBBERISH_CEILING = 3.0
CODE_INDICATORS = set("/@{}()<>=[]\\|#$%^&*~`")


# --- n-gram statistics ---------------------------------------------------------------------


def gram_shares(weighted_words, n):
    """Each n-gram's share of all n-grams in the words, every word counted with its weight."""
    counts = {}
    total = 0.0
    for word, weight in weighted_words:
        for i in range(len(word) - n + 1):
            gram = word[i : i + n]
            counts[gram] = counts.get(gram, 0.0) + weight
            total += weight
    return {gram: count / total for gram, count in counts.items()} if total else {}


def discriminative(p, q, s, min_weight, max_wrong_share):
    """v(g) = p^2 / (p + q + s): typical of the language and untypical of wrong-layout typing
    (q) and of a same-script neighbour (s); 0 (left out) when q > max_wrong_share * p."""
    out = {}
    for gram, share in p.items():
        wrong = q.get(gram, 0.0)
        if wrong > max_wrong_share * share:
            continue
        v = share * share / (share + wrong + s.get(gram, 0.0))
        if v >= min_weight:
            out[gram] = v
    return out


def ngram_part(word, bigrams, trigrams):
    """500 * (B + T) of a word of 3+ characters, with no length factor and no hit rule."""
    s = word
    n = len(s)
    b = sum(bigrams.get(s[i : i + 2], 0.0) for i in range(n - 1)) / (n - 1)
    t = sum(trigrams.get(s[i : i + 3], 0.0) for i in range(n - 2)) / (n - 2) if n >= 3 else 0.0
    return 500.0 * (b + t)


def weighted_median(pairs):
    """The value at half of the total weight of (value, weight) pairs."""
    pairs = sorted(pairs)
    total = sum(weight for _, weight in pairs)
    running = 0.0
    for value, weight in pairs:
        running += weight
        if running >= total / 2:
            return value
    return 0.0


# --- the scorer ------------------------------------------------------------------------------


class Profile:
    def __init__(self, code, words1, words2, common, bigrams, trigrams):
        self.code = code
        self.words1 = {w.lower() for w in words1}
        self.words2 = {w.lower() for w in words2}
        self.common = {w.lower() for w in common}
        self.bigrams = {k: v for k, v in bigrams.items() if len(k) == 2}
        self.trigrams = {k: v for k, v in trigrams.items() if len(k) == 3}
        self.folded = {fold_arabic(w) for w in self.all_words()} if code == "ar" else None

    def all_words(self):
        return self.words1 | self.words2 | self.common

    def in_word_set(self, word):
        n = len(word)
        if n == 0:
            return False
        table = self.words1 if n == 1 else self.words2 if n == 2 else self.common
        return word.lower() in table

    def is_known(self, word):
        w = word.lower()
        if self.in_word_set(w):
            return True
        parts = hyphen_parts(w)
        if parts and all(self.in_word_set(part) for part in parts):
            return True
        for variant in elongation_variants(w):
            if self.in_word_set(variant):
                return True
        if self.folded is not None:
            return fold_arabic(w) in self.folded
        return False

    def score(self, rendering):
        w = rendering.lower()
        n = len(w)
        if n == 0:
            return 0.0
        if n == 1:
            return 100.0 if w in self.words1 else 0.0
        if n == 2:
            return (80.0 if w in self.words2 else 0.0) + 100.0 * self.bigrams.get(w, 0.0)
        known = self.is_known(w)
        bonus = 50.0 if known else 0.0
        b = [self.bigrams.get(w[i : i + 2], 0.0) for i in range(n - 1)]
        l = n - 1
        hits = sum(1 for x in b if x > 0)
        full = hits / l >= 0.5 or known
        if n <= 6:
            t = sum(self.trigrams.get(w[j : j + 3], 0.0) for j in range(n - 2)) / (n - 2)
            return bonus + (500.0 * sum(b) / l + 500.0 * t) * (1.0 if full else 0.5)
        t = [0.0] + [self.trigrams.get(w[i - 1 : i + 2], 0.0) for i in range(1, l)]
        factor = math.log(n / 6) * 0.3 + 1
        if full:
            return bonus + factor * (500.0 * sum(b) / l + 500.0 * sum(t) / (n - 2))
        logs = sum(math.log(0.5 * t[i] + 0.5 * b[i] + 0.001) for i in range(l))
        return bonus + factor * 1000.0 * math.exp(logs / l)


def hyphen_parts(word):
    if "-" not in word:
        return None
    parts = word.split("-")
    if len(parts) >= 2 and all(len(p) >= 2 and all(c.isalpha() for c in p) for p in parts):
        return parts
    return None


def elongation_variants(word):
    runs = []
    i = 0
    while i < len(word):
        j = i
        while j < len(word) and word[j] == word[i]:
            j += 1
        runs.append((word[i], j - i))
        i = j
    if not any(count >= 3 for _, count in runs):
        return []
    one = "".join(c * (1 if k >= 3 else k) for c, k in runs)
    two = "".join(c * (2 if k >= 3 else k) for c, k in runs)
    return [one] if one == two else [one, two]


def fold_arabic(word):
    w = word.translate({0x0623: 0x0627, 0x0625: 0x0627, 0x0622: 0x0627, 0x0671: 0x0627})
    if w.endswith("\u0629"):
        w = w[:-1] + "\u0647"
    elif w.endswith("\u0649"):
        w = w[:-1] + "\u064a"
    return w


def _family(cp):
    if 0x41 <= cp <= 0x24F or 0x1E00 <= cp <= 0x1EFF:
        return "latin"
    if 0x400 <= cp <= 0x52F:
        return "cyrillic"
    if 0x370 <= cp <= 0x3FF or 0x1F00 <= cp <= 0x1FFF:
        return "greek"
    if 0x590 <= cp <= 0x5FF and cp not in (0x5BE, 0x5C0, 0x5C3, 0x5C6, 0x5F3, 0x5F4):
        return "hebrew"
    if (0x600 <= cp <= 0x6FF or 0x750 <= cp <= 0x77F or 0x8A0 <= cp <= 0x8FF) and not (
        cp <= 0x605 or 0x609 <= cp <= 0x60D or 0x61B <= cp <= 0x61F or 0x660 <= cp <= 0x66D
        or cp in (0x6D4, 0x6DD, 0x6DE) or 0x6F0 <= cp <= 0x6F9
    ):
        return "arabic"
    return None


def script_family(text):
    counts = {}
    for char in text:
        family = _family(ord(char))
        if family:
            counts[family] = counts.get(family, 0) + 1
    if not counts:
        return "other"
    return max(sorted(counts), key=lambda f: counts[f])


def is_upper_letter(char):
    return char.isalpha() and char.isupper()


def decide(renderings, current_id, profiles, conflicts, min_threshold=MIN_THRESHOLD,
           confidence_multiplier=CONFIDENCE):
    """The scorer's decision for renderings [(layout id, word)], current layout id, profiles
    {layout id: Profile} and the conflict set. Returns (decision, target id or None)."""
    if len(renderings) < 2:
        return "noProfiles", None
    current = next((r for r in renderings if r[0] == current_id), renderings[0])
    current_word = current[1]
    n = len(current_word)
    if n == 0:
        return "tooShort", None
    candidates = []
    scores = {}
    for layout_id, word in renderings:
        profile = profiles.get(layout_id)
        if profile is None:
            continue
        score = profile.score(word)
        candidates.append((profile.code, layout_id, word, score))
        scores[layout_id] = score
    if not candidates:
        return "noProfiles", None
    candidates.sort(key=lambda c: -c[3])
    if any(c in CODE_INDICATORS for c in candidates[0][2]):
        if any(c in CODE_INDICATORS for c in current_word):
            return "codeDetected", None
        candidates = [c for c in candidates if not any(x in CODE_INDICATORS for x in c[2])]
        if not candidates:
            return "noSwitch", None
    best = candidates[0]
    runner = candidates[1] if len(candidates) > 1 else None
    current_profile = profiles.get(current_id)
    if best[1] == current_id or (current_profile and current_profile.code == best[0]):
        return "noSwitch", None
    if n == 1:
        return ("ambiguous" if best[3] >= 80 else "tooShort"), None
    if 2 <= n <= 4 and all(is_upper_letter(c) for c in current_word):
        return "ambiguous", None
    if n == 2:
        return ("ambiguous" if best[3] >= 1.0 else "tooShort"), None
    no_conflict = not any(c[2].lower() in conflicts for c in candidates)
    current_family = script_family(current_word)
    best_family = script_family(best[2])
    cross = current_family != best_family and "other" not in (current_family, best_family)
    best_profile = profiles[best[1]]
    best_known = best_profile.is_known(best[2])
    runner_score = runner[3] if runner else 0.0
    dominant = runner is not None and runner_score < 0.2 * best[3]
    current_score = scores.get(current_id)
    d = 0.85 if no_conflict else 1.3
    cross_values = cross and (best_known or dominant)
    if cross_values:
        short_threshold = 2.5 * min_threshold * 0.7 * 0.8
        threshold = d * min_threshold * 0.7
        confidence = confidence_multiplier * 0.8
    else:
        short_threshold = 2.5 * min_threshold
        threshold = d * min_threshold
        confidence = confidence_multiplier
    relaxed = (
        current_family == "latin" and best_family == "cyrillic" and dominant
        and current_score is not None and n >= 4 and len(set(current_word.lower())) >= 3
        and not any(unicodedata.category(c) == "Nd" or c.isnumeric() for c in best[2])
        and not any(c.isupper() for c in current_word[1:])
    )
    if relaxed and current_score < 2.0:
        if not (best[3] >= threshold or best[3] >= max(min_threshold / 3, 10)):
            return "belowThreshold", None
    elif best[3] < threshold:
        return "belowThreshold", None
    if not no_conflict and not cross and runner_score > 0 and best[3] < 3 * runner_score:
        return "ambiguous", None
    if (
        current_profile is not None and current_profile.is_known(current_word)
        and cross and best_known and best[3] < 3 * (current_score or 0.0)
    ):
        return "ambiguous", None
    if runner_score > 0 and best[3] < confidence * runner_score:
        return "ambiguous", None
    if n == 3:
        if best_known:
            factor = 1.5 if cross_values else 1.8
            if no_conflict and runner_score > 0 and best[3] < runner_score * factor:
                return "ambiguous", None
        elif best[3] < short_threshold * d:
            return "belowThreshold", None
    if current_score is not None and cross and not best_known and current_score >= GIBBERISH_CEILING:
        return "ambiguous", None
    return "switched", best[1]

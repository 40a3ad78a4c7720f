"""N-gram weights and a small copy of the application's word score, to tune and check them.

The score here mirrors the application's rule for scoring one rendering, so that the builder
can report what its weights do against the fixed thresholds. Decisions between renderings are
measured with the application itself (tools/quality); this copy only has to be close enough to
choose the scale.
"""

import math

GIBBERISH_CEILING = 3.0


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

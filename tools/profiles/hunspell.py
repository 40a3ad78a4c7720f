"""Expands a hunspell dictionary (.aff + .dic) into its word forms.

Covers what the Debian dictionaries use to build forms: the four flag formats, flag aliases (AF),
prefixes and suffixes with conditions, cross products, twofold suffixes (continuation classes),
affixes that enable other affixes, NEEDAFFIX, CIRCUMFIX, ONLYINCOMPOUND, FORBIDDENWORD, FULLSTRIP
and IGNORE. Compounding is not expanded (it is unbounded); words that only exist inside
compounds are left out. `unmunch` from hunspell-tools was measured and rejected: it mishandles
long, numeric and UTF-8 flags, aliases and multi-byte conditions (see README.md).
"""

import re

_ENCODINGS = {
    "UTF-8": "utf-8",
    "ISO8859-1": "iso8859_1",
    "ISO8859-2": "iso8859_2",
    "ISO8859-7": "iso8859_7",
    "ISO8859-15": "iso8859_15",
    "KOI8-R": "koi8_r",
    "KOI8-U": "koi8_u",
    "MICROSOFT-CP1251": "cp1251",
}


def _encoding(raw):
    for line in raw.splitlines():
        line = line.lstrip(b"\xef\xbb\xbf").strip()
        if line.startswith(b"SET"):
            parts = line.split()
            if len(parts) > 1:
                name = parts[1].decode("ascii").upper()
                if name not in _ENCODINGS:
                    raise ValueError("unsupported dictionary encoding " + name)
                return _ENCODINGS[name]
    return "iso8859_1"


class Rule:
    __slots__ = ("id", "strip", "add", "cont", "cond", "cond_len", "last", "cross", "flag")

    def __init__(self, rule_id, flag, cross, strip, add, cont, cond):
        self.id = rule_id
        self.flag = flag
        self.cross = cross
        self.strip = strip
        self.add = add
        self.cont = cont
        elements = _condition_elements(cond)
        self.cond_len = len(elements)
        self.cond = re.compile("".join(elements), re.S) if elements else None
        # The last element alone, to index suffix rules by the word's last character.
        self.last = re.compile(elements[-1], re.S) if elements else None


def _condition_elements(cond):
    """Hunspell condition -> one regular expression per character it covers."""
    if cond in ("", "."):
        return []
    pattern = []
    i = 0
    while i < len(cond):
        c = cond[i]
        if c == "[":
            j = cond.index("]", i)
            body = cond[i + 1 : j]
            neg = body.startswith("^")
            chars = body[1:] if neg else body
            pattern.append("[" + ("^" if neg else "") + "".join(re.escape(x) for x in chars) + "]")
            i = j + 1
        elif c == ".":
            pattern.append(".")
            i += 1
        else:
            pattern.append(re.escape(c))
            i += 1
    return pattern


class Dictionary:
    def __init__(self, aff_path, dic_path):
        aff_raw = open(aff_path, "rb").read()
        self.encoding = _encoding(aff_raw)
        self.flag_mode = "short"
        self.aliases = []
        self.prefixes = {}  # flag -> [Rule]
        self.suffixes = {}
        self.needaffix = self.circumfix = self.onlyincompound = self.forbidden = None
        self.fullstrip = False
        self.ignore = ""
        self._parse_aff(aff_raw.decode(self.encoding, errors="replace"))
        self._ignore_table = {ord(c): None for c in self.ignore}
        self._suffix_index = {}
        self.roots = self._parse_dic(open(dic_path, "rb").read().decode(self.encoding, errors="replace"))

    # --- parsing -----------------------------------------------------------------------------

    def flags(self, text):
        """A flag field (or an alias number) -> frozenset of flags."""
        if not text:
            return frozenset()
        if self.aliases and text.isdigit():
            index = int(text)
            return self.aliases[index - 1] if 0 < index <= len(self.aliases) else frozenset()
        return self._split_flags(text)

    def _split_flags(self, text):
        if self.flag_mode == "long":
            return frozenset(text[i : i + 2] for i in range(0, len(text) - len(text) % 2, 2))
        if self.flag_mode == "num":
            return frozenset(x for x in text.split(",") if x)
        return frozenset(text)

    def _flag(self, text):
        return next(iter(self._split_flags(text)), None) if text else None

    def _parse_aff(self, text):
        lines = [line.lstrip("\ufeff").split() for line in text.splitlines()]
        headers = set()
        self._rule_count = 0
        i = 0
        while i < len(lines):
            parts = lines[i]
            i += 1
            if not parts or parts[0].startswith("#"):
                continue
            key = parts[0]
            if key == "FLAG" and len(parts) > 1:
                mode = parts[1].upper()
                self.flag_mode = {"LONG": "long", "NUM": "num", "UTF-8": "utf8"}.get(mode, "short")
            elif key == "AF" and len(parts) > 1 and parts[1].isdigit() and not self.aliases:
                count = int(parts[1])
                for _ in range(count):
                    alias = lines[i]
                    i += 1
                    self.aliases.append(self._split_flags(alias[1]) if len(alias) > 1 else frozenset())
            elif key == "NEEDAFFIX" and len(parts) > 1:
                self.needaffix = self._flag(parts[1])
            elif key == "CIRCUMFIX" and len(parts) > 1:
                self.circumfix = self._flag(parts[1])
            elif key == "ONLYINCOMPOUND" and len(parts) > 1:
                self.onlyincompound = self._flag(parts[1])
            elif key == "FORBIDDENWORD" and len(parts) > 1:
                self.forbidden = self._flag(parts[1])
            elif key == "FULLSTRIP":
                self.fullstrip = True
            elif key == "IGNORE" and len(parts) > 1:
                self.ignore = parts[1]
            elif key in ("PFX", "SFX") and len(parts) >= 4:
                flag = parts[1]
                table = self.prefixes if key == "PFX" else self.suffixes
                if (key, flag) not in headers:
                    headers.add((key, flag))
                    table.setdefault(flag, [])
                    # The header: PFX flag cross_product count.
                    self._cross = getattr(self, "_cross", {})
                    self._cross[(key, flag)] = parts[2] == "Y"
                    continue
                strip = "" if parts[2] == "0" else parts[2]
                add, _, cont = parts[3].partition("/")
                add = "" if add == "0" else add
                cond = parts[4] if len(parts) > 4 else "."
                table[flag].append(Rule(self._rule_count, flag, self._cross[(key, flag)], strip,
                                        add, self.flags(cont), cond))
                self._rule_count += 1
        if self.ignore:
            table = {ord(c): None for c in self.ignore}
            for rules in list(self.prefixes.values()) + list(self.suffixes.values()):
                for rule in rules:
                    rule.strip = rule.strip.translate(table)
                    rule.add = rule.add.translate(table)

    def _parse_dic(self, text):
        roots = []
        lines = text.splitlines()
        for line in lines[1:]:
            line = line.strip().lstrip("\ufeff")
            if not line or line.startswith("\t"):
                continue
            entry = line.split()[0] if "\t" in line or " " in line else line
            # A slash escaped by a backslash belongs to the word.
            m = re.match(r"((?:\\/|[^/])+)(?:/(\S*))?", entry)
            if not m:
                continue
            word = m.group(1).replace("\\/", "/").translate(self._ignore_table)
            if word:
                roots.append((word, self.flags(m.group(2) or "")))
        return roots

    # --- generation --------------------------------------------------------------------------

    def _suffix_candidates(self, flag, word):
        last = word[-1:]
        key = (flag, last)
        rules = self._suffix_index.get(key)
        if rules is None:
            rules = []
            for rule in self.suffixes.get(flag, ()):
                if rule.strip and not rule.strip.endswith(last):
                    continue
                if rule.last is not None and not rule.last.fullmatch(last):
                    continue
                rules.append(rule)
            self._suffix_index[key] = rules
        return rules

    def _apply_suffix(self, rule, word):
        if rule.strip and not word.endswith(rule.strip):
            return None
        if rule.cond is not None:
            if len(word) < rule.cond_len or not rule.cond.fullmatch(word[-rule.cond_len :]):
                return None
        stem = word[: len(word) - len(rule.strip)]
        if not stem and not self.fullstrip:
            return None
        return stem + rule.add

    def _apply_prefix(self, rule, word):
        if rule.strip and not word.startswith(rule.strip):
            return None
        if rule.cond is not None:
            if len(word) < rule.cond_len or not rule.cond.fullmatch(word[: rule.cond_len]):
                return None
        stem = word[len(rule.strip) :]
        if not stem and not self.fullstrip:
            return None
        return rule.add + stem

    def _suffixed(self, word, classes):
        """(form, contflags, cross allowed, slot) for one or two suffixes; slot is the pair of
        rule ids (the inner suffix, the outer one or -1)."""
        out = []
        for flag in sorted(classes):
            if flag not in self.suffixes:
                continue
            for rule in self._suffix_candidates(flag, word):
                w1 = self._apply_suffix(rule, word)
                if w1 is None:
                    continue
                out.append((w1, rule.cont, rule.cross, (rule.id, -1)))
                for flag2 in sorted(rule.cont):
                    if flag2 not in self.suffixes or not w1:
                        continue
                    for rule2 in self._suffix_candidates(flag2, w1):
                        w2 = self._apply_suffix(rule2, w1)
                        if w2 is not None:
                            # The outer suffix's own demands decide; the inner one is satisfied.
                            out.append((w2, rule2.cont, rule.cross and rule2.cross,
                                        (rule.id, rule2.id)))
        return out

    def _blocked(self, cont):
        return (self.needaffix is not None and self.needaffix in cont) or (
            self.onlyincompound is not None and self.onlyincompound in cont
        )

    def expand(self, word, flags, use_prefix=None):
        """Every form of one root -> its slot: (prefix rule id, inner suffix rule id, outer
        suffix rule id), -1 where there is none; (-1, -1, -1) is the root itself. A form made
        in several ways keeps the smallest slot. use_prefix(rule) may turn prefixes off."""
        out = {}

        def add(form, slot):
            if form not in out or slot < out[form]:
                out[form] = slot

        if self.forbidden in flags or self.onlyincompound in flags:
            return out
        circ = self.circumfix
        if not self._blocked(flags):
            add(word, (-1, -1, -1))
        suffixed = self._suffixed(word, flags)
        for form, cont, _, slot in suffixed:
            if not self._blocked(cont) and not (circ is not None and circ in cont):
                add(form, (-1,) + slot)

        def prefixes(flag):
            rules = self.prefixes[flag]
            return rules if use_prefix is None else [r for r in rules if use_prefix(r)]

        for flag in sorted(f for f in flags if f in self.prefixes):
            for rule in prefixes(flag):
                pform = self._apply_prefix(rule, word)
                if pform is None:
                    continue
                pcirc = circ is not None and circ in rule.cont
                if not pcirc and not self._blocked(rule.cont):
                    add(pform, (rule.id, -1, -1))
                if not rule.cross:
                    continue
                # Suffixes that are only allowed after a prefix that names them.
                extra = [f for f in rule.cont if f in self.suffixes and f not in flags]
                for form, cont, cross, slot in suffixed + (
                    self._suffixed(word, extra) if extra else []
                ):
                    if not cross:
                        continue
                    scirc = circ is not None and circ in cont
                    if pcirc != scirc or self._blocked(cont):
                        continue
                    combined = self._apply_prefix(rule, form)
                    if combined is not None:
                        add(combined, (rule.id,) + slot)
        # Prefixes that only a suffix enables.
        for form, cont, cross, slot in suffixed:
            if not cross:
                continue
            for flag in sorted(cont):
                if flag in flags or flag not in self.prefixes:
                    continue
                for rule in prefixes(flag):
                    if not rule.cross or self._blocked(rule.cont):
                        continue
                    combined = self._apply_prefix(rule, form)
                    if combined is not None:
                        add(combined, (rule.id,) + slot)
        return out

    def forbidden_words(self):
        if self.forbidden is None:
            return set()
        return {word for word, flags in self.roots if self.forbidden in flags}


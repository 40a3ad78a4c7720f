"""Real keyboard layouts through libxkbcommon (ctypes): what each key of the main block types.

Used to render a word of one language "typed on another layout": find the keys (and modifiers,
and dead-key sequences) that type the word on its own layout, then read the same keys back on
the other layout. Nothing here is a hand-made key map; every character comes from xkb.
"""

import ctypes
import ctypes.util
import functools
import unicodedata

_lib = ctypes.CDLL(ctypes.util.find_library("xkbcommon") or "libxkbcommon.so.0")

XKB_CONTEXT_NO_ENVIRONMENT_NAMES = 1 << 1
XKB_COMPOSE_COMPOSED = 2
XKB_COMPOSE_CANCELLED = 3
# The locale whose compose table resolves dead keys; fixed so that renderings never depend on
# the environment the builder runs in.
COMPOSE_LOCALE = b"en_US.UTF-8"


class _RuleNames(ctypes.Structure):
    _fields_ = [(name, ctypes.c_char_p) for name in ("rules", "model", "layout", "variant", "options")]


_lib.xkb_context_new.restype = ctypes.c_void_p
_lib.xkb_context_new.argtypes = [ctypes.c_int]
_lib.xkb_keymap_new_from_names.restype = ctypes.c_void_p
_lib.xkb_keymap_new_from_names.argtypes = [ctypes.c_void_p, ctypes.POINTER(_RuleNames), ctypes.c_int]
_lib.xkb_keymap_unref.argtypes = [ctypes.c_void_p]
_lib.xkb_keymap_mod_get_index.restype = ctypes.c_uint32
_lib.xkb_keymap_mod_get_index.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
_lib.xkb_state_new.restype = ctypes.c_void_p
_lib.xkb_state_new.argtypes = [ctypes.c_void_p]
_lib.xkb_state_unref.argtypes = [ctypes.c_void_p]
_lib.xkb_state_update_mask.restype = ctypes.c_int
_lib.xkb_state_update_mask.argtypes = [ctypes.c_void_p] + [ctypes.c_uint32] * 6
_lib.xkb_state_key_get_one_sym.restype = ctypes.c_uint32
_lib.xkb_state_key_get_one_sym.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
_lib.xkb_state_key_get_utf32.restype = ctypes.c_uint32
_lib.xkb_state_key_get_utf32.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
_lib.xkb_keysym_get_name.restype = ctypes.c_int
_lib.xkb_keysym_get_name.argtypes = [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_size_t]
_lib.xkb_compose_table_new_from_locale.restype = ctypes.c_void_p
_lib.xkb_compose_table_new_from_locale.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_lib.xkb_compose_state_new.restype = ctypes.c_void_p
_lib.xkb_compose_state_new.argtypes = [ctypes.c_void_p, ctypes.c_int]
_lib.xkb_compose_state_feed.restype = ctypes.c_int
_lib.xkb_compose_state_feed.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
_lib.xkb_compose_state_reset.argtypes = [ctypes.c_void_p]
_lib.xkb_compose_state_get_status.restype = ctypes.c_int
_lib.xkb_compose_state_get_status.argtypes = [ctypes.c_void_p]
_lib.xkb_compose_state_get_utf8.restype = ctypes.c_int
_lib.xkb_compose_state_get_utf8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]

# X key codes (evdev + 8) of the typing block: the digit row, the three letter rows, the key
# left of Z on ISO keyboards and backslash. Order decides which key wins when a character sits
# on two keys.
MAIN_BLOCK = (
    list(range(10, 22))  # AE01..AE12
    + list(range(24, 36))  # AD01..AD12
    + list(range(38, 50))  # AC01..AC11, TLDE
    + [51]  # BKSL
    + list(range(52, 62))  # AB01..AB10
    + [94]  # LSGT
)

PLAIN, SHIFT, ALTGR, ALTGR_SHIFT = 0, 1, 2, 3
LEVELS = (PLAIN, SHIFT, ALTGR, ALTGR_SHIFT)


@functools.lru_cache(maxsize=None)
def _context():
    ctx = _lib.xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)
    if not ctx:
        raise RuntimeError("xkb_context_new failed")
    return ctx


@functools.lru_cache(maxsize=None)
def _compose_table():
    table = _lib.xkb_compose_table_new_from_locale(_context(), COMPOSE_LOCALE, 0)
    if not table:
        raise RuntimeError("no xkb compose table for " + COMPOSE_LOCALE.decode())
    return table


def _compose(dead_sym, sym):
    """The character a dead key followed by a key composes to, or None."""
    state = _lib.xkb_compose_state_new(_compose_table(), 0)
    _lib.xkb_compose_state_feed(state, dead_sym)
    _lib.xkb_compose_state_feed(state, sym)
    if _lib.xkb_compose_state_get_status(state) != XKB_COMPOSE_COMPOSED:
        return None
    buf = ctypes.create_string_buffer(64)
    n = _lib.xkb_compose_state_get_utf8(state, buf, 64)
    text = buf.raw[:n].decode("utf-8") if n > 0 else ""
    return text if len(text) == 1 else None


def _sym_name(sym):
    buf = ctypes.create_string_buffer(64)
    _lib.xkb_keysym_get_name(sym, buf, 64)
    return buf.value.decode()


def split_name(xkb_name):
    """"de(nodeadkeys)" -> ("de", "nodeadkeys"); "us" -> ("us", "")."""
    if xkb_name.endswith(")") and "(" in xkb_name:
        layout, variant = xkb_name[:-1].split("(", 1)
        return layout, variant
    return xkb_name, ""


class Layout:
    """One xkb layout: the symbol of every main-block key at four levels."""

    def __init__(self, xkb_name):
        self.name = xkb_name
        layout, variant = split_name(xkb_name)
        names = _RuleNames(b"evdev", b"pc105", layout.encode(), variant.encode(), b"")
        keymap = _lib.xkb_keymap_new_from_names(_context(), ctypes.byref(names), 0)
        if not keymap:
            raise KeyError("xkb does not know the layout " + xkb_name)
        try:
            self._read_keys(keymap)
        finally:
            _lib.xkb_keymap_unref(keymap)
        self._build_forward()

    def _read_keys(self, keymap):
        shift = 1 << _lib.xkb_keymap_mod_get_index(keymap, b"Shift")
        # LevelThree (AltGr) is bound to Mod5 by the evdev rules.
        altgr = 1 << _lib.xkb_keymap_mod_get_index(keymap, b"Mod5")
        masks = {PLAIN: 0, SHIFT: shift, ALTGR: altgr, ALTGR_SHIFT: altgr | shift}
        state = _lib.xkb_state_new(keymap)
        # (key code, level) -> (keysym, character or "" for a dead key or a non-character)
        self.keys = {}
        self.dead = set()
        try:
            for level in LEVELS:
                _lib.xkb_state_update_mask(state, masks[level], 0, 0, 0, 0, 0)
                for key in MAIN_BLOCK:
                    sym = _lib.xkb_state_key_get_one_sym(state, key)
                    if not sym:
                        continue
                    cp = _lib.xkb_state_key_get_utf32(state, key)
                    char = chr(cp) if cp and unicodedata.category(chr(cp))[0] != "C" else ""
                    self.keys[(key, level)] = (sym, char)
                    if not char and _sym_name(sym).startswith("dead_"):
                        self.dead.add((key, level))
        finally:
            _lib.xkb_state_unref(state)

    def _build_forward(self):
        """character -> the key strokes that type it: one key, or a dead key and a key."""
        self.forward = {}
        for level in LEVELS:
            for key in MAIN_BLOCK:
                entry = self.keys.get((key, level))
                if entry and entry[1] and entry[1] not in self.forward:
                    self.forward[entry[1]] = ((key, level),)
        for dead in sorted(self.dead, key=lambda k: (k[1], MAIN_BLOCK.index(k[0]))):
            dead_sym = self.keys[dead][0]
            for level in LEVELS:
                for key in MAIN_BLOCK:
                    entry = self.keys.get((key, level))
                    if not entry or not entry[1]:
                        continue
                    composed = _compose(dead_sym, entry[0])
                    if composed and composed not in self.forward:
                        self.forward[composed] = (dead, (key, level))

    def letters(self, levels=(PLAIN, SHIFT)):
        """The lower-case letters typed by single keys at the given levels."""
        out = set()
        for (key, level), (_, char) in self.keys.items():
            if level in levels and char.isalpha():
                out.add(char.lower())
        return out

    def strokes(self, word):
        """The key strokes that type word on this layout, or None when a character is missing."""
        out = []
        for char in word:
            seq = self.forward.get(char)
            if seq is None:
                return None
            out.extend(seq)
        return out

    def render(self, strokes):
        """What the key strokes type on this layout. A dead key composes with the next key when
        the pair has a composition, and is dropped otherwise (as when it ends the word)."""
        out = []
        pending = None
        for stroke in strokes:
            entry = self.keys.get(stroke)
            if entry is None:
                pending = None
                continue
            sym, char = entry
            if stroke in self.dead:
                pending = sym
                continue
            if pending is not None:
                composed = _compose(pending, sym)
                pending = None
                if composed:
                    out.append(composed)
                    continue
            if char:
                out.append(char)
        return "".join(out)


@functools.lru_cache(maxsize=None)
def layout(xkb_name):
    return Layout(xkb_name)


def retype(word, source, target):
    """word as typed on layout source, read back on layout target; None when source cannot type
    one of its characters. Upper-case letters are typed with their shifted keys."""
    strokes = source.strokes(word)
    return None if strokes is None else target.render(strokes)

#include "platform/sim/SimTextField.h"

#include <algorithm>

#include "platform/ShortcutLetters.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

// Longest text one key may type (a dead key followed by a key that does not combine types two
// characters; surrogate pairs take two units each).
constexpr std::size_t kMaxKeyOutput = 8;

bool isControlText(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char16_t unit) { return unit < 0x20 || unit == 0x7F; });
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

uint32_t modifierStateFor(uint64_t flags) {
    uint32_t state = 0;
    if (flags & EventFlags::shift) state |= KeyLayout::kShiftState;
    if (flags & EventFlags::alphaShift) state |= KeyLayout::kAlphaLockState;
    if (flags & EventFlags::alternate) state |= KeyLayout::kOptionState;
    return state;
}

}  // namespace

SimTextField::SimTextField(int pid, SimFieldOptions options, Rect frame, SimLockRef lock)
    : lock_(std::move(lock)), pid_(pid), options_(std::move(options)), frame_(frame) {
    setText(options_.text);
}

std::string SimTextField::text() const {
    SimGuard guard(*lock_);
    return utf16ToUtf8(text_);
}

std::u16string SimTextField::utf16() const {
    SimGuard guard(*lock_);
    return text_;
}

TextRange SimTextField::selection() const {
    SimGuard guard(*lock_);
    return {static_cast<int64_t>(selectionStart()),
            static_cast<int64_t>(selectionEnd() - selectionStart())};
}

int64_t SimTextField::caret() const {
    SimGuard guard(*lock_);
    return static_cast<int64_t>(focus_);
}

SimAxSupport SimTextField::accessibility() const {
    SimGuard guard(*lock_);
    return options_.accessibility;
}

void SimTextField::setAccessibility(SimAxSupport support) {
    SimGuard guard(*lock_);
    options_.accessibility = support;
}

void SimTextField::setText(std::string_view utf8) {
    SimGuard guard(*lock_);
    text_ = utf8ToUtf16(utf8);
    anchor_ = focus_ = text_.size();
    undoStack_.clear();
    breakGroup();
    deadKeyState_ = 0;
}

void SimTextField::handleKeyEvent(const Event& event, const KeyLayout* layout,
                                  const KeyLayout* shortcutLayout, uint32_t keyboardType) {
    if (event.type != EventType::keyDown) return;
    SimGuard guard(*lock_);
    if (!event.unicodeText.empty()) {
        deadKeyState_ = 0;
        if (!isControlText(event.unicodeText)) insert(event.unicodeText, event.sourceStateID);
        return;
    }
    if (event.flags & (EventFlags::command | EventFlags::control)) {
        if (isUndoKey(event.keyCode, shortcutLayout, keyboardType) &&
            !(event.flags & EventFlags::shift)) {
            undo();
        }
        return;
    }
    if (handleEditingKey(event)) return;
    if (layout) typeTranslated(event, *layout, keyboardType);
}

bool SimTextField::handleEditingKey(const Event& event) {
    const bool shift = event.flags & EventFlags::shift;
    switch (event.keyCode) {
        case KeyCode::deleteKey:
            deleteBackward(event.sourceStateID);
            return true;
        case KeyCode::forwardDelete:
            deleteForward(event.sourceStateID);
            return true;
        case KeyCode::leftArrow:
        case KeyCode::rightArrow:
            moveHorizontally(event.keyCode == KeyCode::rightArrow, shift);
            return true;
        case KeyCode::upArrow:
        case KeyCode::home:
            placeCaret(0, shift);
            return true;
        case KeyCode::downArrow:
        case KeyCode::end:
            placeCaret(text_.size(), shift);
            return true;
        case KeyCode::returnKey:
        case KeyCode::keypadEnter:
            insert(u"\n", event.sourceStateID);
            return true;
        case KeyCode::tab:
            insert(u"\t", event.sourceStateID);
            return true;
        case KeyCode::escape:
            return true;
        default:
            return false;
    }
}

void SimTextField::typeTranslated(const Event& event, const KeyLayout& layout,
                                  uint32_t keyboardType) {
    // A dead key pressed in one layout does not combine with a key of another.
    if (deadKeyLayout_ != &layout) {
        deadKeyState_ = 0;
        deadKeyLayout_ = &layout;
    }
    std::u16string out;
    int status =
        layout.translate(event.keyCode, KeyLayout::KeyAction::down, modifierStateFor(event.flags),
                         keyboardType, deadKeyState_, kMaxKeyOutput, out);
    if (status != KeyLayout::kStatusOK || out.empty() || isControlText(out)) return;
    insert(out, event.sourceStateID);
}

void SimTextField::beginEdit(int64_t source) {
    if (groupSource_ && *groupSource_ == source) return;
    undoStack_.push_back({text_, anchor_, focus_});
    groupSource_ = source;
}

void SimTextField::eraseRange(std::size_t from, std::size_t to) {
    text_.erase(from, to - from);
    anchor_ = focus_ = from;
}

void SimTextField::insert(std::u16string_view text, int64_t source) {
    SimGuard guard(*lock_);
    if (text.empty() && anchor_ == focus_) return;
    beginEdit(source);
    std::size_t start = selectionStart();
    text_.replace(start, selectionEnd() - start, text);
    anchor_ = focus_ = start + text.size();
}

void SimTextField::writeSelectedText(std::u16string_view text) {
    SimGuard guard(*lock_);
    breakGroup();
    insert(text, kAccessibilitySource);
    breakGroup();
}

void SimTextField::deleteBackward(int64_t source) {
    SimGuard guard(*lock_);
    if (anchor_ != focus_) {
        beginEdit(source);
        eraseRange(selectionStart(), selectionEnd());
        return;
    }
    if (focus_ == 0) return;
    auto boundaries = graphemeBoundaries(text_);
    auto it = std::lower_bound(boundaries.begin(), boundaries.end(), focus_);
    std::size_t from = *std::prev(it);
    beginEdit(source);
    eraseRange(from, focus_);
}

void SimTextField::deleteForward(int64_t source) {
    SimGuard guard(*lock_);
    if (anchor_ != focus_) {
        beginEdit(source);
        eraseRange(selectionStart(), selectionEnd());
        return;
    }
    if (focus_ >= text_.size()) return;
    auto boundaries = graphemeBoundaries(text_);
    std::size_t to = *std::upper_bound(boundaries.begin(), boundaries.end(), focus_);
    beginEdit(source);
    std::size_t from = focus_;
    eraseRange(from, to);
}

void SimTextField::moveHorizontally(bool forward, bool extend) {
    if (!extend && anchor_ != focus_) {
        placeCaret(forward ? selectionEnd() : selectionStart(), false);
        return;
    }
    auto boundaries = graphemeBoundaries(text_);
    std::size_t target = focus_;
    if (forward) {
        auto it = std::upper_bound(boundaries.begin(), boundaries.end(), focus_);
        if (it != boundaries.end()) target = *it;
    } else if (focus_ > 0) {
        target = *std::prev(std::lower_bound(boundaries.begin(), boundaries.end(), focus_));
    }
    placeCaret(target, extend);
}

void SimTextField::placeCaret(std::size_t offset, bool extend) {
    breakGroup();
    focus_ = std::min(offset, text_.size());
    if (!extend) anchor_ = focus_;
}

bool SimTextField::setSelection(TextRange range) {
    if (range.location < 0 || range.length < 0) return false;
    SimGuard guard(*lock_);
    auto start = static_cast<std::size_t>(range.location);
    auto end = start + static_cast<std::size_t>(range.length);
    if (end > text_.size()) return false;
    auto splitsPair = [this](std::size_t offset) {
        return offset < text_.size() && isLowSurrogate(text_[offset]);
    };
    if (splitsPair(start) || splitsPair(end)) return false;
    breakGroup();
    anchor_ = start;
    focus_ = end;
    return true;
}

std::size_t SimTextField::clusterCount() const {
    SimGuard guard(*lock_);
    return graphemeBoundaries(text_).size() - 1;
}

std::size_t SimTextField::caretCluster() const {
    SimGuard guard(*lock_);
    auto boundaries = graphemeBoundaries(text_);
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), focus_);
    return static_cast<std::size_t>(std::distance(boundaries.begin(), it)) - 1;
}

void SimTextField::setCaretToCluster(std::size_t index) {
    SimGuard guard(*lock_);
    auto boundaries = graphemeBoundaries(text_);
    placeCaret(boundaries[std::min(index, boundaries.size() - 1)], false);
}

bool SimTextField::undo() {
    SimGuard guard(*lock_);
    if (undoStack_.empty()) return false;
    const Snapshot& snapshot = undoStack_.back();
    text_ = snapshot.text;
    anchor_ = snapshot.anchor;
    focus_ = snapshot.focus;
    undoStack_.pop_back();
    breakGroup();
    deadKeyState_ = 0;
    return true;
}

}  // namespace tavix

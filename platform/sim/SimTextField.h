// A text field of a simulated application: its text, caret and selection (UTF-16 offsets, as
// the accessibility port counts), typing as an application does it, and a small undo.
//
// Typing (handleKeyEvent, key-down events only):
//   - a synthetic Unicode event inserts its text as is;
//   - Backspace (51) removes the selection, else the grapheme cluster before the caret;
//     Forward Delete (117) the selection, else the cluster after it;
//   - Left/Right move by cluster (with Shift they extend the selection), Up/Home go to the
//     start, Down/End to the end; Return and keypad Enter insert "\n", Tab "\t";
//   - Command or Control chords type nothing; Command-Z and Control-Z undo (below);
//   - every other key is translated with the current layout, with dead keys carried from one
//     key to the next (per field, like an input context); keys that give control characters
//     or nothing type nothing.
// Undo: consecutive edits made by events of one source (the hardware, or one synthetic event
// source) form one group; a caret move, an accessibility write, or an edit from another
// source starts a new group. Command-Z restores the field as it was before the last group, so
// a correction typed by a synthetic source is undone as a whole while the user's own typing
// before it stays. There is no redo.
//
// Every method takes the desktop's lock, so the test's thread may read a field while the window
// server types into it and a worker edits it through the accessibility port.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Events.h"
#include "platform/InputSources.h"
#include "platform/TextAccess.h"
#include "platform/sim/SimLock.h"

namespace tavix {

// How the field's application answers the accessibility text calls.
enum class SimAxSupport {
    supported,      // every call works
    unsupported,    // role and subrole answer; the text attributes fail with attributeUnsupported
    unresponsive,   // every call waits out the messaging time-out, then fails with cannotComplete
    ignoresWrites,  // reads work; writes report success but change nothing
    busy,           // reads and writes work; asked whether it is editable, it gives no answer
};

struct SimFieldOptions {
    std::string text;  // UTF-8; the caret starts at its end
    bool password = false;
    SimAxSupport accessibility = SimAxSupport::supported;
    std::string role = "AXTextField";
};

class SimTextField {
public:
    using Rect = TextAccessService::Rect;
    // Every grapheme cluster is this many points wide, so clicks map onto caret positions.
    static constexpr double kClusterWidth = 8.0;
    // The source id of edits made through the accessibility port.
    static constexpr int64_t kAccessibilitySource = -1;

    SimTextField(int pid, SimFieldOptions options, Rect frame, SimLockRef lock = makeSimLock());

    int pid() const { return pid_; }
    std::string text() const;
    // A copy: the text may change on another thread right after.
    std::u16string utf16() const;
    // The selected range; length 0 means the caret at `location`.
    TextRange selection() const;
    // The moving end of the selection (where the caret is drawn).
    int64_t caret() const;
    bool isPassword() const { return options_.password; }
    const std::string& role() const { return options_.role; }
    SimAxSupport accessibility() const;
    void setAccessibility(SimAxSupport support);
    const Rect& frame() const { return frame_; }
    // The desktop's lock: held across several calls, they see the field unchanged in between.
    SimLock& lock() const { return *lock_; }

    // One event that reached the field through the session stream.
    // `shortcutLayout` reads Control and Command chords (null: the keys' US letters).
    void handleKeyEvent(const Event& event, const KeyLayout* layout,
                        const KeyLayout* shortcutLayout, uint32_t keyboardType);

    // Replaces the selection with the text (an insertion at the caret when nothing is selected).
    void insert(std::u16string_view text, int64_t source);
    // An accessibility write over the selection: an undo group of its own.
    void writeSelectedText(std::u16string_view text);
    void deleteBackward(int64_t source);
    void deleteForward(int64_t source);
    // False (and no change) when the range leaves the text or splits a surrogate pair.
    bool setSelection(TextRange range);
    // Places the caret before the cluster with this index (clamped to the end).
    void setCaretToCluster(std::size_t index);
    std::size_t clusterCount() const;
    std::size_t caretCluster() const;
    // Restores the field as it was before the last edit group; false when there is none.
    bool undo();
    // Test setup: replaces the text, caret at the end, history cleared.
    void setText(std::string_view utf8);

private:
    struct Snapshot {
        std::u16string text;
        std::size_t anchor = 0;
        std::size_t focus = 0;
    };

    bool handleEditingKey(const Event& event);
    void typeTranslated(const Event& event, const KeyLayout& layout, uint32_t keyboardType);
    void moveHorizontally(bool forward, bool extend);
    void placeCaret(std::size_t offset, bool extend);
    void beginEdit(int64_t source);
    void breakGroup() { groupSource_.reset(); }
    void eraseRange(std::size_t from, std::size_t to);
    std::size_t selectionStart() const { return std::min(anchor_, focus_); }
    std::size_t selectionEnd() const { return std::max(anchor_, focus_); }

    const SimLockRef lock_;
    const int pid_;
    SimFieldOptions options_;
    Rect frame_;
    std::u16string text_;
    std::size_t anchor_ = 0;
    std::size_t focus_ = 0;
    uint32_t deadKeyState_ = 0;
    const KeyLayout* deadKeyLayout_ = nullptr;
    std::vector<Snapshot> undoStack_;
    std::optional<int64_t> groupSource_;
};

}  // namespace tavix

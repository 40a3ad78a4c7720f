// The layout badge at the pointer: a small rounded label with the new layout's code that fades
// in below-right of the pointer, stays a moment and fades out. It never takes the focus and lets
// every click through, so typing and clicking carry on underneath it. Main thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "ui/StatusItem.h"

class QWidget;

namespace tavix {

class CursorBadge final : public CursorOverlay {
public:
    struct Timing {
        int fadeInMs = 150;
        int holdMs = 2000;
        int fadeOutMs = 400;
    };
    // Where the pointer is, and the available geometry (without panels) of the screen holding a
    // point. Missing ones read the real pointer and screens.
    struct Placement {
        std::function<QPoint()> pointer;
        std::function<QRect(QPoint)> availableGeometry;
    };
    // From the pointer's hot spot to the badge's top left: clear of the pointer's arrow.
    static constexpr QPoint kPointerOffset{18, 8};

    CursorBadge();
    explicit CursorBadge(Timing timing, Placement placement = {});
    ~CursorBadge() override;
    CursorBadge(const CursorBadge&) = delete;
    CursorBadge& operator=(const CursorBadge&) = delete;

    // Shows `code` at the pointer and starts the fade cycle again; an empty code shows nothing.
    void showLayoutCode(const std::string& code) override;

    // The badge's window (exists from construction; hidden between badges).
    QWidget* window() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavix

#pragma once

#include <OutputKit/Outputs/CursorConcealer.h>

namespace vesperon::test {

// A cursor backend for tests that drive output windows but do not look at the
// pointer: it hides and shows nothing and knows no native windows.
class SilentCursorBackend final : public CursorConcealer::Backend {
public:
    void hideCursor(CursorConcealer::DisplayID, QWindow*) override {}
    void showCursor(CursorConcealer::DisplayID, QWindow*) override {}
    void resetCursor(CursorConcealer::DisplayID, QWindow*) override {}
    std::optional<std::uint32_t> nativeWindow(QWindow*) const override { return std::nullopt; }
};

} // namespace vesperon::test

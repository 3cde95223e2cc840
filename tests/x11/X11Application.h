#pragma once

#include <QString>

namespace quarn::test {

class X11Desktop;

// The x11 test binary's one desktop and application: Xvfb with openbox on a
// free display, and the QApplication on it. Where no X server starts, the
// application runs offscreen and the tests skip with the reason.
QString X11SkipReason();
const X11Desktop &TestDesktop();

} // namespace quarn::test

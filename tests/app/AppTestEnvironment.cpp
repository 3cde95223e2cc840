#include "support/gui/OffscreenApplication.h"

namespace {
// One screen of a common desktop size, so the main windows' first start and
// caption are seen as a user sees them.
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new quarn::test::OffscreenApplication(
    "offscreen:configfile=" QUARN_SOURCE_DIR "/tests/app/OffscreenScreen.json"));
} // namespace

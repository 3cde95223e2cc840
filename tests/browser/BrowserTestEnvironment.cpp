#include "support/gui/OffscreenApplication.h"

namespace {
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new quarn::test::OffscreenApplication);
} // namespace

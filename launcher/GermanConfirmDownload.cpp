/*
 * Supplies the shared confirmation dialog with the German language and ids from the 300 range.
 */
#include "launcher/GermanConfirmDownload.h"

namespace {
constexpr CONFIRM_TEMPLATE kGerman =
    {CONFIRM_LANGUAGE::German, 300, 301, 302, 308, 303, 304, 305, 306, 307, 309, 310, 311};
} // namespace

CGermanConfirmDownload::CGermanConfirmDownload(QWidget *parent)
    : CConfirmDownload(kGerman, parent)
{
}

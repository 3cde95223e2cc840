/*
 * Supplies the shared confirmation dialog with the French language and ids from the 400 range.
 */
#include "launcher/FrenchConfirmDownload.h"

namespace {
constexpr CONFIRM_TEMPLATE kFrench =
    {CONFIRM_LANGUAGE::French, 400, 401, 402, 408, 403, 404, 405, 406, 407, 409, 410, 411};
} // namespace

CFrenchConfirmDownload::CFrenchConfirmDownload(QWidget *parent)
    : CConfirmDownload(kFrench, parent)
{
}

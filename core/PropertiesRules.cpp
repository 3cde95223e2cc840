/*
 * Turns a download's status, size and resume flags into what the properties pane may show or
 * change, and checks what the user types there. The functions share no state and work from their
 * arguments, but the progress text comes from the language texts and the file name check looks at
 * the disk. Each result starts from the defaults of its struct, so a status without a case of its
 * own keeps them.
 */
#include "core/PropertiesRules.h"

#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr uint32_t kMaxConnections = 10;
// Counted in UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and are refused.
constexpr int kMaxNameBytes = 255;

} // namespace

STATUS_ENABLES EnablesForStatus(int32_t nStatus)
{
    STATUS_ENABLES e;
    switch (nStatus) {
    case STATUS_FAILED:
        e.bSpinEnabled = false;
        e.bFileNameEditable = true;
        break;
    case STATUS_STOPPED:
        e.bPriorityEnabled = true;
        e.bFileNameEditable = true;
        break;
    case STATUS_COMPLETED:
        e.bConnectionsReadOnly = true;
        e.bSpinEnabled = false;
        break;
    case STATUS_QUEUED:
        break;
    case STATUS_NOT_STARTED:
        e.bPriorityEnabled = true;
        e.bFileNameEditable = true;
        break;
    case STATUS_SCHEDULED:
        e.bFileNameEditable = true;
        break;
    default:
        break;
    }
    return e;
}

RESUME_RULE ResumeRuleFor(const DOWNLOAD_ITEM &item)
{
    RESUME_RULE rule;
    if (item.CanbeResumed) {
        if (item.IsStreaming) {
            rule.nRemarkTextID = text_ids::kTextLiveStreamOneConnectionOnly;
            rule.bForceOneConnection = true;
            rule.bConnectionsEnabled = false;
        } else {
            // Without resume support on the server the count is locked but not forced to 1, unlike
            // in the two one-connection cases.
            rule.bConnectionsEnabled = item.ServerSupportResume != 0;
        }
    } else {
        rule.nRemarkTextID = item.IsStreaming ? text_ids::kTextLiveStreamCannotBeResumed : 0;
        rule.bForceOneConnection = true;
        rule.bConnectionsEnabled = false;
    }
    return rule;
}

PROGRESS_VIEW ProgressViewFor(const DOWNLOAD_ITEM &item)
{
    PROGRESS_VIEW view;
    const int percent = ProgressPercent(item.TotalBytesReceived, item.Size);
    // Tested before the status, so a download at 100 percent gets the full bar or the "cannot be
    // resumed" text even when it is marked stopped or failed.
    if (percent >= 100) {
        if (!item.CanbeResumed) {
            view.nKind = PROGRESS_VIEW::Text;
            view.strText = CLanguageText::Load(item.IsStreaming ? text_ids::kTextLiveStreamCannotBeResumed
                                                                : text_ids::kTextCannotBeResumed);
        } else {
            view.nKind = PROGRESS_VIEW::Bar;
            view.nMode = 3;
            view.nPercent = 100;
        }
        return view;
    }
    switch (item.Status) {
    case STATUS_FAILED:
    case STATUS_CONNECTING:
    case STATUS_QUEUED:
    case STATUS_NOT_STARTED:
        view.nKind = PROGRESS_VIEW::Text;
        view.strText = QStringLiteral("...");
        break;
    case STATUS_STOPPED:
        view.nKind = PROGRESS_VIEW::Bar;
        view.nMode = 2;
        view.nPercent = percent;
        break;
    case STATUS_DOWNLOADING:
        view.nKind = PROGRESS_VIEW::Bar;
        view.nMode = 3;
        view.nPercent = percent;
        break;
    // Statuses not listed, such as scheduled, leave the kind at Keep.
    default:
        break;
    }
    return view;
}

bool ParseConnectionCount(const QString &text, uint32_t &nCount)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    // " 4 " gives 4; an empty text, "0", "11" and "-1" are refused, and nCount then keeps its old
    // value.
    if (!ok || value < 1 || value > kMaxConnections)
        return false;
    nCount = value;
    return true;
}

bool IsAcceptableFileName(const QString &path)
{
    // A NUL could cut the name short in the system's file calls, and a trailing slash would leave
    // no last part.
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)
        || path.endsWith(QLatin1Char('/')))
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.toUtf8().size() > kMaxNameBytes)
        return false;
    // The last part is taken as it stands: "a/../b" would name another folder.
    if (QDir::cleanPath(path) != path)
        return false;
    // Only the folder must exist; a file already under that name is not looked for.
    return QFileInfo(info.path()).isDir();
}

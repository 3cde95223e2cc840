/*
 * Carries out the steps of Apply on the running program, mostly by passing each call to the
 * download document. The checks for programs and folders go to the file system, and the log-in
 * entry goes to the platform layer. The document is held by reference, so it must outlive this
 * object.
 */
#include "dialogs/options/DocumentOptionsServices.h"

#include "core/QNDownloadDoc.h"
#include "platform/AutostartEntry.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <unistd.h>

CDocumentOptionsServices::CDocumentOptionsServices(CQNDownloadDoc &doc,
                                                   std::function<void()> applyDisplayOptions)
    : m_doc(doc)
    , m_applyDisplayOptions(std::move(applyDisplayOptions))
{
}

CSettings &CDocumentOptionsServices::Settings()
{
    return m_doc.Settings();
}

bool CDocumentOptionsServices::IsRunnableProgram(const QString &path) const
{
    const QFileInfo info(path);
    // Directories can carry the execute bit too, so isFile is needed beside access. A relative
    // path is refused because its meaning would depend on the working directory.
    return info.isAbsolute() && info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

bool CDocumentOptionsServices::MakeFolder(const QString &path)
{
    // The 0700 mode asks for folders open to their owner alone. The final isDir looks at the
    // result on disk instead of relying on CreatePath's answer.
    return QFileInfo(path).isAbsolute() && platform::Folders::CreatePath(path, 0700)
        && QFileInfo(path).isDir();
}

bool CDocumentOptionsServices::SetLaunchAtLogin(bool on)
{
    // Removal comes before the folder lookup, so switching off also works when no program folder
    // is known.
    if (!on)
        return platform::AutostartEntry::Remove();
    const QString folder = CSettings::InstallFolder();
    if (folder.isEmpty())
        return true;
    return platform::AutostartEntry::Write(folder + QStringLiteral("/Quarn"), {QStringLiteral("-minimized")});
}

void CDocumentOptionsServices::RearmScheduler()
{
    m_doc.RearmScheduler();
}

void CDocumentOptionsServices::SetMaxDownloads(uint32_t maximum)
{
    m_doc.SetMaxDownloads(maximum);
}

void CDocumentOptionsServices::MoveCategoryFolders(const QString &oldBase, const QString &newBase)
{
    m_doc.MoveCategoryFolders(oldBase, newBase);
}

bool CDocumentOptionsServices::UpdateCategory(const CATEGORY &category)
{
    return m_doc.UpdateCategory(category) != 0;
}

void CDocumentOptionsServices::SaveSettings()
{
    m_doc.Settings().Save();
}

void CDocumentOptionsServices::ApplyDisplayOptions()
{
    if (m_applyDisplayOptions)
        m_applyDisplayOptions();
}

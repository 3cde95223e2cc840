/*
 * Converts extension lists to and from text and flattens the category tree into a list.
 * LoadCategoryTree clears the list and starts at the root, while AppendCategorySubtree adds to
 * what is there. The starting category itself is not listed.
 */
#include "store/Category.h"

#include "store/DownloadStore.h"

#include <QSet>
#include <vector>

bool CATEGORY::HasExtension(const QString &extension) const
{
    for (const QString &ext : FileExt)
        if (ext.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList SplitExtensions(const QString &text)
{
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The split is at blanks only; trimming removes tabs and line ends, and a piece made of
        // nothing else is dropped.
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QString JoinExtensions(const QStringList &extensions)
{
    QString text;
    for (const QString &ext : extensions)
        text += ext + QLatin1Char(' ');
    return text;
}

namespace {
void AppendSubtree(CDownloadStore &store, uint32_t nParentID, QList<CATEGORY> &out, QSet<uint32_t> &visited)
{
    // An explicit stack keeps a deep or looping chain off the call stack.
    std::vector<CATEGORY> stack;
    auto pushChildren = [&](uint32_t nID) {
        std::vector<CATEGORY> children;
        store.GetChildCategories(nID, children);
        // Pushed in reverse so that the first child is popped first: for children 2 and 3,
        // category 2 and its subtree are listed before 3.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    };
    // Marking the start as visited keeps a loop that leads back to it from listing it.
    visited.insert(nParentID);
    pushChildren(nParentID);
    while (!stack.empty()) {
        CATEGORY category = stack.back();
        stack.pop_back();
        if (visited.contains(category.CATEGORYID))
            continue;
        visited.insert(category.CATEGORYID);
        const uint32_t nID = category.CATEGORYID;
        out.append(category);
        pushChildren(nID);
    }
}
} // namespace

void AppendCategorySubtree(CDownloadStore &store, uint32_t nParentID, QList<CATEGORY> &out)
{
    QSet<uint32_t> visited;
    AppendSubtree(store, nParentID, out, visited);
}

void LoadCategoryTree(CDownloadStore &store, QList<CATEGORY> &out)
{
    out.clear();
    AppendCategorySubtree(store, 1, out);
}

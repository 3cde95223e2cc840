#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class CDownloadStore;

// One download category. Identifier 0 means none, 1 is the implicit root (no
// record), 2-5 are the built-in categories, user categories start at 6.
struct CATEGORY
{
    uint32_t CATEGORYID = 0;
    uint32_t ParentID = 0;
    QString Name;
    QString Dir;
    int32_t IconID = 0;
    QStringList FileExt; // without the dot, as entered

    // True when the extension (without the dot) is in the list, whatever its case.
    bool HasExtension(const QString &extension) const;
};

// The extension text as entered, split at runs of blanks, empty pieces dropped.
QStringList SplitExtensions(const QString &text);
// Every extension followed by one blank ("exe msi "); empty for an empty list.
QString JoinExtensions(const QStringList &extensions);

// Every category below the root 1, depth first (a category, then its whole
// subtree, then its next sibling), children in the store's order. A damaged
// parent chain that loops is walked once.
void LoadCategoryTree(CDownloadStore &store, QList<CATEGORY> &out);
void AppendCategorySubtree(CDownloadStore &store, uint32_t nParentID, QList<CATEGORY> &out);

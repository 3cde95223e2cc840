#pragma once

#include "util/CategoryFolderSource.h"

#include <QString>
#include <QtGlobal>

// The category a new download falls into by its file name, and its folder:
// with "AutoCategorize" on, the file name's extension (after its last ".",
// lower-cased) is compared exactly with each category's extensions in tree
// order, and the first match wins. Without a match, without a "." or with the
// option off, the id is 0 and the folder is "DownloadDir".
void GetCategoryFolderForFile(const ICategoryFolderSource &source, const QString &fileName, QString &folder,
                              quint32 &categoryId);

// Moves the folder of every category that lies in `oldBase` (the folder itself
// or one below it: "/d/Down" moves "/d/Down/Video" but not "/d/Downloads") to
// the same place under `newBase`, with one "/" at the joint.
void UpdateCategoryFolders(ICategoryFolderSource &source, const QString &oldBase, const QString &newBase);

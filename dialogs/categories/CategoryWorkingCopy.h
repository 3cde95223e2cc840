#pragma once

#include "store/Category.h"

#include <QList>
#include <QString>

// The categories page's values without its widgets: a working copy of every
// category in the order the category box lists them, the category shown with
// the two texts being edited for it, and the two changed flags.
class CCategoryWorkingCopy
{
public:
    // Takes the categories in box order; the first one is shown and both
    // changed flags are cleared (pending edits are dropped).
    void Load(const QList<CATEGORY> &categories);

    const QList<CATEGORY> &Categories() const { return m_categories; }
    int ShownIndex() const { return m_shown; }
    // The category shown; null when there is none.
    const CATEGORY *Shown() const;

    // Shows the category at that index: its folder, with a final "/" added
    // when it lacks one, and its extensions joined with single blanks. The
    // changed flags stay as they are.
    void Show(int index);

    // Typing into the two edits.
    void SetFolderText(const QString &text);
    void SetExtensionText(const QString &text);
    QString FolderText() const { return m_folder; }
    QString ExtensionText() const { return m_extensions; }
    bool HasPendingEdit() const { return m_folderChanged || m_extensionsChanged; }

    // Takes the shown category's edited folder and extensions into the working
    // copy: 1, or 0 when an extension already belongs to another category
    // (then `message` holds the text to show and nothing is taken over).
    int CommitCategory(QString *message = nullptr);
    // 1 and `message` empty when no word of the text is an extension of
    // another category, in any letter case (CExtensionClash).
    int CheckExtensions(uint32_t nID, const QString &text, QString *message) const;
    // Category switch: commits a pending edit first; 0 when the commit met a
    // clash, which keeps the category shown.
    int Switch(int index, QString *message = nullptr);

    // The download folder moved and the stored category folders with it: the
    // working copy and the folder being edited follow, so pending edits stay.
    void MoveFolders(const QString &oldBase, const QString &newBase);

private:
    QList<CATEGORY> m_categories;
    int m_shown = -1;
    QString m_folder;
    QString m_extensions;
    bool m_folderChanged = false;
    bool m_extensionsChanged = false;
};

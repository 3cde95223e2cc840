#pragma once

#include "store/Category.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <cstdint>

class CDownloadStore;
class CQNComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal dialog in which the user creates or edits one category: its name,
// folder, icon and the file types that select it. It checks the entries
// against the other categories and makes sure the folder exists, but never
// writes the store: the caller sets the fields, runs it and, after OK, adds or
// updates the category with the parent it chose.
//
//   CAddCategoryDialog dialog(store, downloadDir, parent);
//   dialog.SetFolder(parentCategory.Dir);           // new: the parent's folder
//   dialog.SetEditing(id, name, ...);               // or: edit a category
//   if (dialog.exec() == QDialog::Accepted) ... dialog.Name(), Folder(), ...
class CAddCategoryDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 169;
    // Control ids of the language file's texts.
    enum : unsigned int {
        IDC_NAME = 1014,
        IDC_FOLDER = 1082,
        IDC_EXTENSIONS = 1267,
        IDC_ICON = 1089,
        IDC_PREVIEW = 1090,
        IDC_HEADING = 1126,
        IDC_DESCRIPTION = 1125,
    };
    static constexpr int kIconCount = 5;

    // `downloadDir` is the folder an empty folder field starts with.
    CAddCategoryDialog(CDownloadStore &store, const QString &downloadDir, QWidget *parent = nullptr);

    // Before the dialog shows.
    void SetFolder(const QString &folder) { m_folder = folder; }
    void SetIconNumber(int nIcon) { m_iconNumber = nIcon; }
    void SetExtensions(const QString &extensions) { m_extensionsText = extensions; }
    // Edits the category `nID`: its name is kept apart from the others' names
    // and its folder follows a rename as a sibling folder.
    void SetEditing(uint32_t nID, const QString &name);
    // The built-in categories keep their names.
    void SetBuiltIn(bool bBuiltIn) { m_builtIn = bBuiltIn; }
    // The heading and the line below it (new: 169 and 187).
    void SetHeadings(const QString &heading, const QString &description);

    // After OK: the values, trimmed.
    QString Name() const { return m_name; }
    QString Folder() const { return m_folder; }
    QString Extensions() const { return m_extensionsText; }
    int IconNumber() const { return m_iconNumber; }

    // The folder after the name changed to `name`: a new category's folder
    // becomes a subfolder named like it of the folder the caller gave, a
    // renamed one's a sibling folder with the new name. `bFollow` is cleared
    // when the name is emptied.
    static QString FollowName(const QString &folder, const QString &name, bool &bFollow);
    // The text before the last "/".
    static QString DirectoryPart(const QString &path);

    QLineEdit *NameEdit() const { return m_nameEdit; }
    QLineEdit *FolderEdit() const { return m_folderEdit; }
    QLineEdit *ExtensionsEdit() const { return m_extensions; }
    CQNComboBox *IconCombo() const { return m_icon; }
    QLabel *Preview() const { return m_preview; }
    QPushButton *OkButton() const { return m_ok; }

public slots:
    void accept() override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildLayout();
    void Init();
    void OnNameEdited(const QString &name);
    void OnIconChosen();
    void OnBrowse();
    void ShowPreview();
    void Stop(const QString &text);
    bool CheckName();
    bool CheckExtensions();
    bool EnsureFolder();

    CDownloadStore &m_store;
    QString m_downloadDir;
    QList<CATEGORY> m_categories; // every category below the root, depth first
    QString m_name;
    QString m_folder;
    QString m_extensionsText;
    QString m_heading;
    QString m_descriptionText;
    int m_iconNumber = 0;
    uint32_t m_editID = 0;
    bool m_editing = false;
    bool m_builtIn = false;
    bool m_followName = false;
    bool m_initialised = false;

    QLabel *m_headingLabel = nullptr;
    QLabel *m_description = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_folderEdit = nullptr;
    QLineEdit *m_extensions = nullptr;
    CQNComboBox *m_icon = nullptr;
    QLabel *m_preview = nullptr;
    QPushButton *m_ok = nullptr;
};

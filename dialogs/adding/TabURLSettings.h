#pragma once

#include "dialogs/batch/BatchModel.h"

#include <QWidget>

class CBatchCounterEdit;
class CCategoryEditing;
class CDownloadStore;
class CSettings;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

// The batch dialog's address page: the address template, the counting mode
// and range that expand it, a comment for every download, and the batch's
// category with a small menu to manage categories.
class CTabURLSettings : public QWidget
{
    Q_OBJECT

public:
    CTabURLSettings(CDownloadStore &store, CSettings &settings, QWidget *parent = nullptr);

    QString Caption() const;
    QString UrlTemplate() const;
    QString Comment() const;
    CBatchModel::RANGE Range() const;
    // The chosen category's id, 0 for the blank entry.
    uint32_t CategoryID() const;

    void OnNumbers();
    void OnLetters();
    // Fills the category box depth first from parent, keeping the blank entry 0.
    void FillCategoryCombo(uint32_t nParentID, int depth = 0);
    void RefillCategoryCombo();
    // The category menu's commands on the chosen category (new: below it).
    void OnAddCategory();
    void OnEditCategory();
    void OnDeleteCategory();

    // Widgets for tests.
    QLineEdit *TemplateEdit() const { return m_template; }
    CBatchCounterEdit *StartEdit() const { return m_start; }
    CBatchCounterEdit *EndEdit() const { return m_end; }
    QComboBox *CategoryBox() const { return m_category; }

signals:
    // The template or the range changed: the preview is rebuilt.
    void RowsChanged();
    // A category was chosen (or none): its folder, or the download folder.
    void FolderChosen(const QString &folder);

private:
    void OnStartChange();
    void OnEndChange();
    void OnCategorySelChange();
    void OnCategoryMenu();
    void SelectCategory(uint32_t nCatID);
    CCategoryEditing Editing();

    CDownloadStore &m_store;
    CSettings &m_settings;
    QLineEdit *m_template;
    QLineEdit *m_comment;
    QRadioButton *m_numbers;
    QRadioButton *m_letters;
    CBatchCounterEdit *m_start;
    CBatchCounterEdit *m_end;
    QComboBox *m_category;
    QToolButton *m_menuButton;
};

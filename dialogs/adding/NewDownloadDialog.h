#pragma once

#include "core/NewDownloadValues.h"

#include <QDialog>

class CQNDownloadDoc;
class CSettings;
class CTabNewSettings;
class ICategoryFolderSource;
class IPageResolver;
class QCheckBox;
class QPushButton;
class QTabWidget;

// The modal dialog in which the user confirms one new download. It adds
// nothing: the caller fills the values, runs it and builds the download from
// the values OK hands back. OK also stores the start choice, "OnStartDL" and
// "AutoCategorize" in the settings. OK is disabled while a URL check runs.
class CNewDownloadDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 145;

    CNewDownloadDialog(CSettings &settings, ICategoryFolderSource &categories, IPageResolver *resolver,
                       QWidget *parent = nullptr);
    ~CNewDownloadDialog() override;

    // Before exec(): the caller's values.
    void SetValues(const NEW_DOWNLOAD_VALUES &values) { m_values = values; }
    // After OK: the values to build the download from.
    const NEW_DOWNLOAD_VALUES &Values() const { return m_values; }

    CTabNewSettings *SettingsPage() const { return m_settingsPage; }
    QPushButton *OkButton() const { return m_ok; }

    // Runs the dialog over the values with the document's settings, category
    // folders, page resolver, categories and site accounts; true on OK (values
    // updated).
    static bool Run(NEW_DOWNLOAD_VALUES &values, CQNDownloadDoc &doc, QWidget *parent);

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Init();

    CSettings &m_settings;
    NEW_DOWNLOAD_VALUES m_values;
    bool m_initialised = false;
    QTabWidget *m_tabs = nullptr;
    CTabNewSettings *m_settingsPage = nullptr;
    QCheckBox *m_onStartDL = nullptr;
    QCheckBox *m_autoCategorize = nullptr;
    QPushButton *m_ok = nullptr;
};

#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class CSettings;
class QButtonGroup;
class QCheckBox;
class QTableView;
class CMultiURLListModel;

// One address offered by the multi-URL dialog and the file name it would get.
struct MULTI_URL_ROW
{
    QString strName;
    QString strURL;
    bool bChecked = true;
};

// Shows several addresses at once, each a checked row with the file name it
// would get, and lets the user pick which to add, whether each goes through
// the new-download dialog, and how the others start. It adds nothing itself:
// after OK the caller reads ChosenURLs(), CustomizeEntry() and StartOption().
class CMultiURLDialog : public QDialog
{
    Q_OBJECT

public:
    // The longest piece taken; a longer one is not an address anybody typed.
    static constexpr int kMaxPieceLength = 10240;

    explicit CMultiURLDialog(CSettings &settings, QWidget *parent = nullptr);
    ~CMultiURLDialog() override;

    // The pieces of a text split at ';' and at line ends, empty and over-long
    // pieces skipped, each kept as it stands; the name is the text after the
    // last '/' (the whole piece without one), "index.html" when that is empty.
    static std::vector<MULTI_URL_ROW> SplitInput(const QString &text);

    // Set before the dialog runs: a text to split, or addresses already split.
    void SetInputText(const QString &text);
    void SetInputURLs(const QStringList &urls);
    void SetChecked(int row, bool checked);
    int RowCount() const;

    QStringList ChosenURLs() const { return m_chosen; }
    bool CustomizeEntry() const;
    int StartOption() const;

    QTableView *List() const { return m_list; }
    QCheckBox *CustomizeBox() const { return m_customize; }

public slots:
    void accept() override;

private:
    CSettings &m_settings;
    CMultiURLListModel *m_model;
    QTableView *m_list;
    QCheckBox *m_customize;
    QButtonGroup *m_start;
    QStringList m_chosen;
};

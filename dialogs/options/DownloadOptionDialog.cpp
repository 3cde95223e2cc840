/*
 * Shows and edits a DOWNLOAD_OPTIONS owned by the caller. The check boxes and the start choice are
 * copied by ShowValues and ReadValues, while the two lists write their value the moment the user
 * picks an entry and are left out of ReadValues. That split lets a stored number without a
 * matching entry pass through the page unchanged.
 */
#include "dialogs/options/DownloadOptionDialog.h"

#include "dialogs/common/QNComboBox.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kShowStatus = 2035;
constexpr unsigned int kStatusMinimized = 2032;
constexpr unsigned int kCloseStatus = 2033;
constexpr unsigned int kFirstPriorityIcon = 208;

struct CHECK
{
    unsigned int nID;
    uint32_t DOWNLOAD_OPTIONS::*value;
};
// Drives the constructor as well as showing and reading, so the order here is the order on the
// page. The two status window switches follow 2035 because they depend on it.
const CHECK kChecks[] = {
    {2030, &DOWNLOAD_OPTIONS::OnStartDL},
    {2031, &DOWNLOAD_OPTIONS::ReDownload},
    {2035, &DOWNLOAD_OPTIONS::ShowDownloadStatus},
    {2032, &DOWNLOAD_OPTIONS::ShowDownloadStatusMinimized},
    {2033, &DOWNLOAD_OPTIONS::CloseDownloadStatusOnCompletion},
    {2034, &DOWNLOAD_OPTIONS::AutoCategorize},
};

} // namespace

CDownloadOptionDialog::CDownloadOptionDialog(DOWNLOAD_OPTIONS &values, QWidget *parent)
    : COptionsPage(kTemplate, 504, 158, parent)
    , m_values(values)
{
    for (const CHECK &check : kChecks) {
        QCheckBox *box = MakeCheck(check.nID);
        if (check.nID == kStatusMinimized || check.nID == kCloseStatus)
            box->setStyleSheet(QStringLiteral("margin-left: 20px"));
        Body()->addWidget(box);
    }
    // The other boxes are read before the page is shown again, or their unsaved ticks would be
    // lost. ShowValues then enables or disables the two dependent switches.
    connect(static_cast<QCheckBox *>(Control(kShowStatus)), &QCheckBox::clicked, this, [this] {
        ReadValues();
        ShowValues();
    });

    Body()->addSpacing(8);
    Body()->addWidget(MakeLabel(2040));
    m_startGroup = new QButtonGroup(this);
    for (unsigned int id : {2037u, 2038u, 2039u}) {
        QRadioButton *radio = MakeRadio(id);
        m_startGroup->addButton(radio, int(id - 2036)); // StartSetting 1, 2, 3
        Body()->addWidget(radio);
    }
    connect(m_startGroup, &QButtonGroup::idClicked, this, [this](int) { MarkChanged(); });

    auto *form = new QFormLayout;
    auto *priority = Add(2036, new CQNComboBox(2036, this));
    // The index is the stored value: 0 shows as priority 1, 4 as priority 5, and the entry added
    // after the loop gets 5 for not set. Icons 208 to 213 follow the same order.
    for (int i = 0; i < 5; ++i)
        priority->addItem(CLanguageText::Load(text_ids::kTextPriority) + QStringLiteral(" %1").arg(i + 1));
    priority->addItem(CLanguageText::Load(text_ids::kTextNotSet));
    for (int i = 0; i < 6; ++i)
        priority->SetItemIcon(i, LoadIcon(kFirstPriorityIcon + i));
    m_priority = priority;
    form->addRow(MakeLabel(2041), m_priority);
    m_quality = Add(1268, new QComboBox(this));
    m_quality->addItem(CLanguageText::Load(text_ids::kTextBestQualityAvailable));
    form->addRow(MakeLabel(2042), m_quality);
    Body()->addSpacing(8);
    Body()->addLayout(form);
    Body()->addStretch(1);
    // The lists change their values only when the user picks an entry, so a
    // stored value the list does not show stays as it is.
    connect(m_priority, &QComboBox::activated, this, [this](int index) {
        m_values.DefaultPriority = uint32_t(index);
        MarkChanged();
    });
    connect(m_quality, &QComboBox::activated, this, [this](int index) {
        m_values.YouTubeVideoDownloadQuality = uint32_t(index);
        MarkChanged();
    });
}

void CDownloadOptionDialog::ShowValues()
{
    for (const CHECK &check : kChecks)
        static_cast<QCheckBox *>(Control(check.nID))->setChecked(m_values.*check.value != 0);
    Control(kStatusMinimized)->setEnabled(m_values.ShowDownloadStatus != 0);
    Control(kCloseStatus)->setEnabled(m_values.ShowDownloadStatus != 0);
    // button returns null for a number without a radio button, so such a StartSetting selects
    // nothing new.
    if (QAbstractButton *radio = m_startGroup->button(int(m_values.StartSetting)))
        radio->setChecked(true);
    // Index -1 leaves the list blank for a value it has no entry for. A stored priority of 7
    // therefore shows as blank and stays 7 until the user picks something.
    m_priority->setCurrentIndex(m_values.DefaultPriority < 6 ? int(m_values.DefaultPriority) : -1);
    // Compared with the real number of entries: with the single entry added in the constructor, 0
    // is shown and 2 gives a blank list.
    m_quality->setCurrentIndex(m_values.YouTubeVideoDownloadQuality < uint32_t(m_quality->count())
                                   ? int(m_values.YouTubeVideoDownloadQuality)
                                   : -1);
}

void CDownloadOptionDialog::ReadValues()
{
    for (const CHECK &check : kChecks)
        m_values.*check.value = static_cast<QCheckBox *>(Control(check.nID))->isChecked() ? 1 : 0;
    // checkedId is -1 when no radio button is selected; the stored setting is then kept instead of
    // becoming a huge unsigned number.
    if (m_startGroup->checkedId() > 0)
        m_values.StartSetting = uint32_t(m_startGroup->checkedId());
}

/*
 * Builds the rename page and turns edits of the template, mode or start into the NamesChanged
 * signal. The listener can then read RenameTemplate(), Mode() and Start(), and hand the computed
 * end back through ShowEnd(). Changes of the end field are not connected, so showing a new end
 * does not announce names again.
 */
#include "dialogs/adding/TabRename.h"
#include "dialogs/common/DialogTexts.h"

#include "dialogs/batch/BatchCounterEdit.h"
#include "util/LanguageText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

constexpr unsigned int kDialog = 183;
constexpr unsigned int kCaption = 180;

constexpr CDialogTexts Text {kDialog};

} // namespace

CTabRename::CTabRename(QWidget *parent)
    : QWidget(parent)
    , m_template(new QLineEdit(this))
    , m_numbers(new QRadioButton(Text(1198), this))
    , m_letters(new QRadioButton(Text(1199), this))
    , m_start(new CBatchCounterEdit(this))
    , m_end(new CBatchCounterEdit(this))
{
    auto *range = new QHBoxLayout;
    range->addWidget(m_numbers);
    range->addWidget(m_letters);
    range->addSpacing(12);
    range->addWidget(new QLabel(Text(1162), this));
    range->addWidget(m_start);
    range->addWidget(new QLabel(Text(1163), this));
    range->addWidget(m_end);
    range->addStretch();
    auto *form = new QFormLayout(this);
    form->addRow(Text(1019), m_template);
    form->addRow(QString(), range);

    // The end is computed; the user never steps it.
    m_end->SetReadOnly(true);
    m_end->SetSteppable(false);
    m_numbers->setChecked(true);
    // setChecked does not emit clicked, so this call gives both counters their mode and first
    // value.
    OnNumbers();

    connect(m_template, &QLineEdit::textEdited, this, &CTabRename::NamesChanged);
    connect(m_numbers, &QRadioButton::clicked, this, &CTabRename::OnNumbers);
    connect(m_letters, &QRadioButton::clicked, this, &CTabRename::OnLetters);
    connect(m_start, &CBatchCounterEdit::Changed, this, &CTabRename::NamesChanged);
}

QString CTabRename::Caption() const
{
    return CLanguageText::Load(kCaption);
}

QString CTabRename::RenameTemplate() const
{
    return m_template->text();
}

void CTabRename::SetRenameTemplate(const QString &text)
{
    // setText emits no textEdited, the signal this page listens to; the blocker also holds back
    // textChanged from anyone connected through TemplateEdit().
    const QSignalBlocker quiet(m_template);
    m_template->setText(text);
}

CBatchModel::COUNTING CTabRename::Mode() const
{
    return m_numbers->isChecked() ? CBatchModel::COUNT_NUMBERS : CBatchModel::COUNT_LETTERS;
}

QString CTabRename::Start() const
{
    return m_start->Text();
}

void CTabRename::ShowEnd(const QString &end)
{
    m_end->SetText(end);
}

// Restarts both counters at 1, also when the user clicks the button that is already checked. It
// leaves the radio buttons alone, so a direct caller must check the right one too, or Mode() keeps
// reporting the other kind.
void CTabRename::OnNumbers()
{
    for (CBatchCounterEdit *edit : {m_start, m_end}) {
        edit->SetMode(CBatchModel::COUNT_NUMBERS);
        edit->SetText(QStringLiteral("1"));
    }
    emit NamesChanged();
}

void CTabRename::OnLetters()
{
    for (CBatchCounterEdit *edit : {m_start, m_end}) {
        edit->SetMode(CBatchModel::COUNT_LETTERS);
        edit->SetText(QStringLiteral("a"));
    }
    emit NamesChanged();
}

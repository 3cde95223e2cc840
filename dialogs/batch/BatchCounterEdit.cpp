/*
 * Implements a small counter field: a line edit with two arrow buttons, whose text is read and
 * written through CBatchModel's counter rules. Typing arrives in OnEdited, which filters it in
 * letters mode, and the arrows arrive in OnStep, which leaves the counting to the static Step.
 * Both paths end in Changed(), and m_mode decides how the text is checked, read and stepped.
 */
#include "dialogs/batch/BatchCounterEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxChars = 5;

QToolButton *ArrowButton(Qt::ArrowType arrow, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFixedSize(16, 11);
    return button;
}

} // namespace

CBatchCounterEdit::CBatchCounterEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_up(ArrowButton(Qt::UpArrow, this))
    , m_down(ArrowButton(Qt::DownArrow, this))
{
    m_edit->setMaxLength(kMaxChars);
    m_edit->setFixedWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit);
    layout->addLayout(arrows);
    // Installs the validator of the starting mode, which the default value of m_mode alone would
    // not do.
    SetMode(CBatchModel::COUNT_NUMBERS);
    // textEdited reports the user's typing but not setText, so neither SetText nor the rewrite in
    // OnEdited comes back here.
    connect(m_edit, &QLineEdit::textEdited, this, &CBatchCounterEdit::OnEdited);
    connect(m_up, &QToolButton::clicked, this, [this] { OnStep(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { OnStep(false); });
}

void CBatchCounterEdit::SetMode(CBatchModel::COUNTING mode)
{
    m_mode = mode;
    // Numbers take digits only, as typed; a sign comes only from the program.
    if (mode == CBatchModel::COUNT_NUMBERS)
        m_edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), m_edit));
    else
        m_edit->setValidator(nullptr);
}

QString CBatchCounterEdit::Text() const
{
    return m_edit->text();
}

void CBatchCounterEdit::SetText(const QString &text)
{
    m_edit->setText(text);
}

void CBatchCounterEdit::SetSteppable(bool steppable)
{
    m_up->setEnabled(steppable);
    m_down->setEnabled(steppable);
}

void CBatchCounterEdit::SetReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

// With "A1b" and the caret at 2, the '1' in front of the caret is dropped: the text becomes "ab"
// and the caret 1.
QString CBatchCounterEdit::FilterLetters(const QString &text, int &caret)
{
    QString out;
    int removedBeforeCaret = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i).toLower();
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            out += c;
        else if (i < caret)
            ++removedBeforeCaret;
    }
    caret = std::max(0, caret - removedBeforeCaret);
    return out;
}

// Letters are stepped through their number: "az" is 25, so a step up gives 26, written "ba". The
// text is rebuilt from the value, so "007" steps up to "8".
bool CBatchCounterEdit::Step(QString &text, bool up, CBatchModel::COUNTING mode)
{
    const int32_t value = CBatchModel::ReadCounter(text, mode);
    if (!up && value == 0)
        return false;
    if (up && value == std::numeric_limits<int32_t>::max())
        return false;
    const int32_t next = up ? value + 1 : value - 1;
    if (mode == CBatchModel::COUNT_NUMBERS)
        text = QString::number(next);
    else
        NumberToLetters(next, text);
    return true;
}

void CBatchCounterEdit::OnEdited(const QString &text)
{
    if (m_mode == CBatchModel::COUNT_LETTERS) {
        // Read before setText, which moves the caret to the end of the text.
        int caret = m_edit->cursorPosition();
        const QString filtered = FilterLetters(text, caret);
        if (filtered != text) {
            m_edit->setText(filtered);
            m_edit->setCursorPosition(caret);
        }
    }
    emit Changed();
}

void CBatchCounterEdit::OnStep(bool up)
{
    QString text = Text();
    // A step to a sixth character, such as 99999 to 100000, is refused here, because setText would
    // cut it to the maximum length and show 10000.
    if (!Step(text, up, m_mode) || text.size() > kMaxChars)
        return;
    m_edit->setText(text);
    emit Changed();
}

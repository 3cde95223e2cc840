/*
 * Turns store notices, which may arrive on any thread, into sounds, a popup and follow-up work on
 * the user-interface thread. HandleNotice only queues and posts; event() receives the posts and
 * calls PlaySound, OnCompleted or ShowUpdateNotice. The slide object holds the texts and the show
 * state and drives this widget through its timer, placement and redraw methods, while paintEvent
 * reads the texts back from it. Where windows cannot place themselves, SendDesktopNotice takes the
 * slide's place. Create has to run before StartObserving, because it sets the owner's id and fills
 * in the services.
 */
#include "dialogs/notifier/Notifier.h"

#include "core/NotifierRules.h"
#include "core/PostedMessage.h"
#include "dialogs/common/DesktopOpen.h"
#include "dialogs/common/DialogPictures.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/SkinColors.h"
#include "dialogs/notifier/CanberraSoundPlayer.h"
#include "dialogs/notifier/DesktopNotices.h"
#include "dialogs/notifier/ProgramStarter.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

constexpr unsigned int kCaptionText = 289;
constexpr unsigned int kUpdateLinkText = 482;
constexpr unsigned int kCompleteText = 483;
constexpr unsigned int kSizeText = 484;
constexpr unsigned int kDurationText = 485;
constexpr unsigned int kSpeedText = 486;
constexpr unsigned int kProgramIcon = 128;
constexpr int kSlideMs = 200;
constexpr int kUpdateSlideMs = 1000;

struct UPDATE_TEXTS
{
    QString strFirst, strTitle;
};

// Tenths of a point allow half sizes: 85 gives 8.5 points. The style bits combine, so 5 is bold
// and underlined, and 4 alone is underlined at normal weight.
QFont StyledFont(const QString &face, int tenths, int style)
{
    QFont font(face);
    font.setPointSizeF(tenths / 10.0);
    font.setWeight(style & 1 ? QFont::Bold : QFont::Normal);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    return font;
}

} // namespace

// The flags and WA_ShowWithoutActivating together keep the popup from taking the keyboard focus
// when it appears over the user's work. Bypassing the X11 window manager leaves the position to
// PlaceWindow.
CNotifier::CNotifier(CDownloadStore &store, CSettings &settings)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::X11BypassWindowManagerHint)
    , m_store(store)
    , m_settings(settings)
    , m_opener([](const QString &path) { return CDesktopOpen::OpenPath(path, false); })
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // The slide numbers its timers 1 to 3 while the array starts at 0, hence i + 1 here and nTimer
    // - 1 in StartTimer and StopTimer.
    for (int i = 0; i < 3; ++i) {
        m_timers[i] = new QTimer(this);
        connect(m_timers[i], &QTimer::timeout, this, [this, i] { m_slide.OnTimer(i + 1); });
    }
    SetTextFont(QStringLiteral("Verdana"), 85, 0, 4);
}

// Detaches while the queue and its lock still exist, since a notice may come from another thread.
// Nothing happens when observing has already stopped.
CNotifier::~CNotifier()
{
    StopObserving();
}

// Call before Create: a null pointer left here is filled there with an owned default, and the
// desktop's click routine is bound there to whichever service is set.
void CNotifier::SetServices(ISoundPlayer *pSound, IProgramStarter *pStarter, IDesktopNotices *pDesktop)
{
    m_sound = pSound;
    m_starter = pStarter;
    m_desktop = pDesktop;
}

int CNotifier::Create(QWidget *pOwner, uint32_t nOwnerWindowId)
{
    Q_UNUSED(pOwner); // a top-level popup: an owned tool window would follow the owner's minimising
    m_ownerWindowId = nOwnerWindowId;
    m_caption = CLanguageText::Load(kCaptionText);
    // Overwrites an earlier SetCanPlaceWindows, so a caller that wants another value must set it
    // after Create.
    m_canPlace = QGuiApplication::platformName() != QLatin1String("wayland");
    if (!m_sound) {
        m_ownSound = std::make_unique<CCanberraSoundPlayer>();
        m_sound = m_ownSound.get();
    }
    if (!m_starter) {
        m_ownStarter = std::make_unique<CSpawnProgramStarter>();
        m_starter = m_ownStarter.get();
    }
    if (!m_desktop) {
        m_ownDesktop = std::make_unique<CDesktopNotices>();
        m_desktop = m_ownDesktop.get();
    }
    // A click on a desktop notice takes the same route as one on the popup: only a message to the
    // owner, which then asks what was clicked.
    m_desktop->SetClickRoutine([this] { PostToOwner(UM_NOTIFIER_CLICK); });
    return 1;
}

int CNotifier::SetSkin(unsigned int nBitmapID, int, int, int)
{
    // The colour key is never used by the window: the popup stays square.
    return SetSkin(LanguageBitmap(nBitmapID));
}

// A null pixmap changes nothing. A good one also resets the text rectangle to the whole skin, so
// SetTextRect must be called after this.
int CNotifier::SetSkin(const QPixmap &skin)
{
    if (skin.isNull())
        return 0;
    m_skin = skin;
    m_slide.SetSize(skin.size());
    m_textRect = QRect(QPoint(0, 0), skin.size());
    return 1;
}

// The styles apply to the normal and link fonts only; the title font takes the face but stays at
// 10 points bold.
void CNotifier::SetTextFont(const QString &strFace, int nTenthsOfPoint, int nNormalStyle, int nLinkStyle)
{
    m_normalFont = StyledFont(strFace, nTenthsOfPoint, nNormalStyle);
    m_linkFont = StyledFont(strFace, nTenthsOfPoint, nLinkStyle);
    m_titleFont = StyledFont(strFace, 100, 1);
}

void CNotifier::SetTextColor(uint32_t nNormal, uint32_t nLink)
{
    m_normalColor = ColorFromRef(nNormal);
    m_linkColor = ColorFromRef(nLink);
    update();
}

// Right and bottom are exclusive, but QRect counts both corner points as inside, hence the - 1:
// left 10 and right 110 give columns 10 to 109, a width of 100.
void CNotifier::SetTextRect(int nLeft, int nTop, int nRight, int nBottom)
{
    m_textRect = QRect(QPoint(nLeft, nTop), QPoint(nRight - 1, nBottom - 1));
}

// The flag pairs each Attach with one Detach, however often either method is called.
void CNotifier::StartObserving()
{
    if (!m_observing) {
        m_store.Attach(this);
        m_observing = true;
    }
}

void CNotifier::StopObserving()
{
    if (m_observing) {
        m_store.Detach(this);
        m_observing = false;
    }
}

// Returns 0 in every case. A completed status posts two messages, the sound first and then the
// completion; other status values and inserts post the sound alone.
int CNotifier::HandleNotice(const NOTIFY_RECORD &notice)
{
    // Any thread: compare, queue, post. The sound plays on the UI thread, so
    // a slow sound server never holds a job back.
    if (notice.nKind != NOTIFY_STATUSUPDATE && notice.nKind != NOTIFY_URLINSERT)
        return 0;
    CWindowRegistry::Post(m_windowId.Get(), UM_NOTIFIER_SOUND, notice.nKind, notice.nValue);
    if (notice.nKind == NOTIFY_STATUSUPDATE && notice.nValue == STATUS_COMPLETED) {
        {
            // The id is queued before its message is posted, so the message finds it there. Each
            // completion adds one id and one post: three downloads finishing together give three
            // ids and three calls of OnCompleted, each taking one.
            CLockGuard guard(m_queueLock);
            m_queue.push_back(notice.nURLID);
        }
        CWindowRegistry::Post(m_windowId.Get(), UM_NOTIFIER_COMPLETED);
    }
    return 0;
}

// An empty path from the rules means this notice has no sound to play.
void CNotifier::PlaySound(uint32_t nKind, int32_t nValue)
{
    const QString sound = NotifierSoundFor(m_settings.GetSounds(), nKind, nValue);
    if (!sound.isEmpty() && m_sound)
        m_sound->Play(sound);
}

size_t CNotifier::QueuedCount()
{
    CLockGuard guard(m_queueLock);
    return m_queue.size();
}

// Takes the oldest id and runs its notice, its scan and the all-done test in that order. An empty
// queue is accepted and does nothing.
void CNotifier::OnCompleted()
{
    uint32_t id = 0;
    {
        // The lock covers the pop alone, so a thread in HandleNotice never waits for the store,
        // the notice or the scanner start below.
        CLockGuard guard(m_queueLock);
        if (m_queue.empty())
            return;
        id = m_queue.front();
        m_queue.pop_front();
    }
    DOWNLOAD_ITEM item;
    // The download may be gone from the store by now; its notice, scan and all-done test are then
    // skipped together.
    if (!m_store.GetItem(id, item))
        return;
    const NOTICE_TEXTS texts = CompletionNoticeTexts(item);
    // One copy of the options serves all the decisions below, so a settings change halfway cannot
    // mix old and new values.
    const COMPLETION_OPTIONS completion = m_settings.GetCompletion();
    if (completion.ShowNotification)
        Show(texts, kSlideMs, kSlideMs);
    if (completion.VirusCheck && !completion.VirusExe.isEmpty() && m_starter)
        m_starter->Start(completion.VirusExe, VirusScanArguments(completion.VirusParam, item.FileName));
    // The lists are read afresh for each completion, so downloads added since the notice was
    // queued are counted. A message of 0 means nothing is to be posted.
    std::vector<uint32_t> active, waiting;
    m_store.GetActiveURLIDs(active);
    m_store.GetWaitingURLIDs(waiting);
    if (const uint32_t message = AllDoneMessage(active.size(), waiting.size(), completion))
        PostToOwner(message);
}

// Without placement the slide is left untouched and the two slide times go unused.
void CNotifier::Show(const NOTICE_TEXTS &texts, int nSlideInMs, int nSlideOutMs)
{
    if (!m_canPlace) {
        SendDesktopNotice(texts, false);
        return;
    }
    m_slide.Show(texts, nSlideInMs, nSlideOutMs);
    // Read back from the slide rather than from the argument, so a click refers to the same texts
    // that paintEvent draws.
    m_clicked = m_slide.Texts();
    update();
}

void CNotifier::Hide()
{
    m_slide.Hide();
    m_clicked = m_slide.Texts();
}

// The desktop path carries the title in strName, because SendDesktopNotice takes its heading from
// there. The clicked texts are emptied so that OpenClickedNotice finds no file name and opens
// nothing.
void CNotifier::ShowUpdateNotice(const QString &strFirst, const QString &strTitle)
{
    if (!m_canPlace) {
        NOTICE_TEXTS texts;
        texts.strName = strTitle;
        m_clicked = NOTICE_TEXTS();
        SendDesktopNotice(texts, true);
        return;
    }
    m_slide.ShowUpdateNotice(strFirst, strTitle);
    update();
}

// The message owns copies of both strings until event() unpacks them, so the caller's thread need
// not keep its own alive.
void CNotifier::PostUpdateNotice(const QString &strFirst, const QString &strTitle)
{
    auto message = std::make_unique<CPostedMessage>(UM_NOTIFIER_UPDATE);
    message->SetPayload(std::make_unique<UPDATE_TEXTS>(UPDATE_TEXTS {strFirst, strTitle}));
    CWindowRegistry::Post(m_windowId.Get(), std::move(message));
}

// Desktop notices bypass the slide, so their kind is remembered in a flag of its own.
bool CNotifier::IsUpdateNoticeShowing() const
{
    return m_canPlace ? m_slide.IsUpdateShowing() : m_desktopUpdateShowing;
}

void CNotifier::OpenClickedNotice()
{
    // Copied first because Hide overwrites m_clicked with the slide's texts.
    const NOTICE_TEXTS clicked = m_clicked;
    Hide();
    if (!m_settings.GetCompletion().NotificationOpenOnClick || clicked.strName.isEmpty())
        return;
    // Folder and name are joined without a separator, so strFolder has to end with one.
    const QString path = clicked.strFolder + clicked.strName;
    if (QFileInfo::exists(path) && m_opener)
        m_opener(path);
}

// Remembers what a click will mean before sending, even when there is no desktop service. An
// update notice leaves m_clicked to its caller.
void CNotifier::SendDesktopNotice(const NOTICE_TEXTS &texts, bool bUpdate)
{
    m_desktopUpdateShowing = bUpdate;
    if (!bUpdate)
        m_clicked = texts;
    if (!m_desktop)
        return;
    // The desktop's notices never expire with a time-out of 0, like ours.
    const int timeout = StayMs() > 0 ? StayMs() + 2 * kSlideMs : 0;
    if (bUpdate) {
        m_desktop->Notify(texts.strName, CLanguageText::Load(kUpdateLinkText),
                          QStringLiteral("system-software-update"), timeout);
        return;
    }
    const QString body = CLanguageText::Load(kCompleteText) + QLatin1Char('\n')
        + CLanguageText::Load(kSizeText) + QLatin1Char(' ') + texts.strSize + QLatin1Char('\n')
        + CLanguageText::Load(kDurationText) + QLatin1Char(' ') + texts.strDuration + QLatin1Char('\n')
        + CLanguageText::Load(kSpeedText) + QLatin1Char(' ') + texts.strSpeed;
    // MatchExtension judges by the name alone, so the icon is found without reading the file.
    const QString icon =
        QMimeDatabase().mimeTypeForFile(texts.strName, QMimeDatabase::MatchExtension).iconName();
    m_desktop->Notify(texts.strName, body, icon, timeout);
}

// An owner id of 0 means no owner: the message is dropped.
void CNotifier::PostToOwner(uint32_t nMessage)
{
    if (m_ownerWindowId != 0)
        CWindowRegistry::Post(m_ownerWindowId, nMessage);
}

// The type test makes the cast valid. Every posted message counts as handled, also one with an
// unknown number; other events go on to QWidget.
bool CNotifier::event(QEvent *event)
{
    if (event->type() != CPostedMessage::EventType())
        return QWidget::event(event);
    const auto *message = static_cast<CPostedMessage *>(event);
    if (message->Message() == UM_NOTIFIER_COMPLETED) {
        OnCompleted();
    } else if (message->Message() == UM_NOTIFIER_SOUND) {
        PlaySound(static_cast<uint32_t>(message->WParam()), static_cast<int32_t>(message->LParam()));
    } else if (message->Message() == UM_NOTIFIER_UPDATE) {
        if (const UPDATE_TEXTS *texts = message->Payload<UPDATE_TEXTS>())
            ShowUpdateNotice(texts->strFirst, texts->strTitle);
    }
    return true;
}

// Draws one of three faces over the skin: update notice, plain caption or finished download.
// Offsets count from the top left of the text rectangle, so SetTextRect moves the whole layout.
void CNotifier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_skin);
    const NOTICE_TEXTS &texts = m_slide.Texts();
    const int left = m_textRect.left();
    const int top = m_textRect.top();
    // Each text runs from its own corner to the shared bottom right one and is left out when no
    // room remains. Up to twice the width is allowed because the text wraps: with a width of 200,
    // a text of 390 is drawn whole over two lines, and one of 500 is cut to 400 less an average
    // character.
    auto draw = [&](int x, int y, const QFont &font, const QColor &color, const QString &text) {
        const QRect rect(QPoint(x, y), m_textRect.bottomRight());
        if (rect.width() <= 0 || rect.height() <= 0)
            return;
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetrics metrics(font);
        // A long name is cut with "..." where it leaves its rectangle.
        const QString shown = metrics.horizontalAdvance(text) > rect.width() * 2
            ? metrics.elidedText(text, Qt::ElideRight, rect.width() * 2 - metrics.averageCharWidth())
            : text;
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, shown);
    };
    const QIcon icon = texts.strFolder.isEmpty() ? LanguageIcon(kProgramIcon) : FileTypeIcon(texts.strName);
    icon.paint(&painter, QRect(left, top, 32, 32));
    // Tested before IsEmpty, or an update notice with empty download texts would show the caption
    // instead.
    if (m_slide.IsUpdateShowing()) {
        draw(left + 40, top, m_titleFont, m_normalColor, m_slide.UpdateTitle());
        draw(left + 5, top + 50, m_linkFont, m_linkColor, CLanguageText::Load(kUpdateLinkText));
    } else if (texts.IsEmpty()) {
        draw(left + 40, top, m_normalFont, m_normalColor, m_caption);
    } else {
        draw(left + 40, top, m_titleFont, m_normalColor, texts.strName);
        draw(left + 41, top + 30, m_normalFont, m_normalColor, CLanguageText::Load(kCompleteText));
        draw(left + 16, top + 66, m_normalFont, m_normalColor, CLanguageText::Load(kSizeText));
        draw(left + 186, top + 66, m_normalFont, m_normalColor, texts.strSize);
        draw(left + 16, top + 80, m_normalFont, m_normalColor, CLanguageText::Load(kDurationText));
        draw(left + 186, top + 80, m_normalFont, m_normalColor, texts.strDuration);
        draw(left + 16, top + 94, m_normalFont, m_normalColor, CLanguageText::Load(kSpeedText));
        draw(left + 186, top + 94, m_normalFont, m_normalColor, texts.strSpeed);
    }
}

// Only tells the owner, which chooses between the update page and the file; other buttons are
// ignored.
void CNotifier::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        PostToOwner(UM_NOTIFIER_CLICK);
}

void CNotifier::enterEvent(QEnterEvent *)
{
    update();
}

void CNotifier::leaveEvent(QEvent *)
{
    update();
}

// A QTimer repeats until stopped, and starting a running one restarts it with the new interval.
// Numbers outside 1 to 3 are ignored.
void CNotifier::StartTimer(int nTimer, int nIntervalMs)
{
    if (nTimer >= 1 && nTimer <= 3)
        m_timers[nTimer - 1]->start(nIntervalMs);
}

void CNotifier::StopTimer(int nTimer)
{
    if (nTimer >= 1 && nTimer <= 3)
        m_timers[nTimer - 1]->stop();
}

void CNotifier::PlaceWindow(const QPoint &topLeft, const QSize &size)
{
    setGeometry(QRect(topLeft, size));
}

void CNotifier::ShowWindow()
{
    QWidget::show();
}

void CNotifier::HideWindow()
{
    QWidget::hide();
}

void CNotifier::Redraw()
{
    update();
}

// The area without panels and docks, where ScreenSize gives the full screen. Both fall back to
// 1024 by 768 when there is no primary screen.
QRect CNotifier::WorkArea() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize CNotifier::ScreenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

// Seconds to milliseconds, capped at an hour before multiplying so the result fits an int: 5 gives
// 5000, 9000 gives 3600000. SendDesktopNotice adds two slides of 200, making 5400 of the 5000, but
// keeps 0 as it is.
int CNotifier::StayMs() const
{
    return static_cast<int>(std::min<uint32_t>(m_settings.GetCompletion().NotificationShowDelay, 3600)
                            * 1000);
}

/*
 * Implements a small frameless window that shows a face picture or a speed graph, takes dropped
 * links and remembers its place in the registry. The host constructs it, calls Create to restore
 * the place, then LoadFace and SetAlpha, and feeds it through UpdateSpeed. Face and opacity both
 * pass through RebuildFace, which makes the image that paintEvent draws and the mask that shapes
 * the window. Clicks and drops leave as signals, so the host does the actual work. The destructor
 * stores the place again, but only after Create has run.
 */
#include "app/DropWindow.h"

#include "app/LayeredWindow.h"
#include "app/caption/QNToolTip.h"
#include "app/panes/OScopeCtrl.h"
#include "platform/Registry.h"
#include "store/Settings.h"
#include "util/LittleEndian.h"
#include "util/RegistryRoutines.h"
#include "util/TextFormat.h"

#include <QBitmap>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

const QString kLocationValue = QStringLiteral("FWLocation");
constexpr int kGraphID = 1000;

} // namespace

CDropWindow::CDropWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_toolTip(new CQNToolTip)
{
    // Lets the transparent pixels written by paintEvent show the desktop behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the window must not take the keyboard focus from the program in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(true);
    setMouseTracking(true);
    m_graph = new COScopeCtrl(this);
    m_graph->setProperty("controlId", kGraphID);
    m_graph->SetCompact(true);
    m_graph->hide();
    m_hoverTimer.setInterval(kHoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
    setGeometry(DefaultLocation());
}

CDropWindow::~CDropWindow()
{
    // Saved here in the destructor body, while the widget still exists and geometry() can be
    // asked.
    SaveLocation();
    // The tip has no parent, so it is deleted by hand. The QPointer turns null if the tip was
    // destroyed earlier, and deleting null does nothing.
    delete m_toolTip.data();
}

bool CDropWindow::CanPlaceWindows()
{
    // A prefix test, so that variants such as "wayland-egl" count as well.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QByteArray CDropWindow::EncodeLocation(const QRect &rect)
{
    // The default place, 50 x 50 at (50, 120), is stored as 50, 120, 100, 170. QRect::right()
    // would give 99, which is why left plus width is used.
    QByteArray value(16, '\0');
    auto *bytes = reinterpret_cast<uint8_t *>(value.data());
    le::WriteU32(bytes, static_cast<uint32_t>(rect.left()));
    le::WriteU32(bytes + 4, static_cast<uint32_t>(rect.top()));
    // Right and bottom as the design keeps them: one past the last pixel.
    le::WriteU32(bytes + 8, static_cast<uint32_t>(rect.left() + rect.width()));
    le::WriteU32(bytes + 12, static_cast<uint32_t>(rect.top() + rect.height()));
    return value;
}

QRect CDropWindow::DecodeLocation(const QByteArray &value)
{
    if (value.size() != 16)
        return QRect();
    const auto *bytes = reinterpret_cast<const uint8_t *>(value.constData());
    // Read back as signed numbers, because a screen left of or above the primary one has negative
    // coordinates.
    const auto left = static_cast<int32_t>(le::ReadU32(bytes));
    const auto top = static_cast<int32_t>(le::ReadU32(bytes + 4));
    const auto right = static_cast<int32_t>(le::ReadU32(bytes + 8));
    const auto bottom = static_cast<int32_t>(le::ReadU32(bytes + 12));
    // A rectangle without area, or one no screen could hold, is no place.
    constexpr int64_t kLimit = 1 << 20;
    // The differences are taken in 64 bits, since damaged bytes could overflow an int. Once the
    // limits have passed, the plain int subtraction below cannot overflow.
    if (right <= left || bottom <= top || int64_t(right) - left > kLimit || int64_t(bottom) - top > kLimit
        || std::abs(int64_t(left)) > kLimit || std::abs(int64_t(top)) > kLimit)
        return QRect();
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect CDropWindow::ClampToScreens(const QRect &rect, const QList<QRect> &screens)
{
    // Without this return, first() would be called on an empty list.
    if (screens.isEmpty())
        return rect;
    QRect screen = screens.first();
    for (const QRect &candidate : screens) {
        if (candidate.contains(rect.center())) {
            screen = candidate;
            break;
        }
    }
    // Shrinking comes first: once the rectangle is no larger than the screen, it can stick out on
    // only one side per axis, and the moves below cannot undo each other. On a single screen 1920
    // wide, a 50 wide window at left 1900 ends at 1949, so it is moved to end at 1919 and starts
    // at 1870.
    QRect placed(rect.topLeft(), rect.size().boundedTo(screen.size()));
    if (placed.right() > screen.right())
        placed.moveRight(screen.right());
    if (placed.bottom() > screen.bottom())
        placed.moveBottom(screen.bottom());
    if (placed.left() < screen.left())
        placed.moveLeft(screen.left());
    if (placed.top() < screen.top())
        placed.moveTop(screen.top());
    return placed;
}

bool CDropWindow::Create()
{
    QRect place = DefaultLocation();
    if (CanPlaceWindows()) {
        HKEY key = nullptr;
        if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
            == platform::ERROR_SUCCESS) {
            CByteBuffer data;
            RegReadBinary(key, kLocationValue, data, CByteBuffer());
            platform::RegCloseKey(key);
            // Data that is not exactly 16 bytes, or makes no sensible rectangle, decodes to a null
            // one, and the default place stays.
            const QRect stored = DecodeLocation(
                QByteArray(reinterpret_cast<const char *>(data.GetData()), static_cast<int>(data.GetSize())));
            if (stored.isValid())
                place = stored;
        }
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        // The default place is fitted too, since it may lie outside every available screen area.
        place = ClampToScreens(place, screens);
    }
    setGeometry(place);
    // Unlocks SaveLocation; a window that was never placed would otherwise overwrite the stored
    // place with the default.
    m_created = true;
    return true;
}

void CDropWindow::SaveLocation()
{
    // Where positions cannot be read, what the window knows of its place is
    // not where it is: the stored one stays.
    if (!m_created || !CanPlaceWindows())
        return;
    HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return;
    const QByteArray value = EncodeLocation(geometry());
    RegWriteBinary(key, kLocationValue, value.constData(), static_cast<quint32>(value.size()));
    platform::RegCloseKey(key);
}

bool CDropWindow::LoadFace(const QImage &face, int nRed, int nGreen, int nBlue)
{
    // A null picture is refused before anything changes, so an earlier face stays in use.
    if (face.isNull())
        return false;
    m_face = face.convertToFormat(QImage::Format_ARGB32);
    // The picture's own transparent pixels are no part of the window either.
    m_faceRegion = QRegion(QBitmap::fromImage(m_face.createAlphaMask()));
    // A single component of -1 switches the colour cut-out off. The regions are intersected, so a
    // pixel has to pass both the alpha test and the colour test to belong to the window.
    if (nRed != -1 && nGreen != -1 && nBlue != -1)
        m_faceRegion &= CreateRegionFromBitmap(m_face, nRed, nGreen, nBlue);
    // The size change also reaches resizeEvent, which stretches the graph over the new area.
    resize(m_face.size());
    RebuildFace();
    return true;
}

void CDropWindow::SetAlpha(int nAlpha)
{
    // Out-of-range values are limited: 300 becomes 255 and -5 becomes 0.
    m_alpha = qBound(0, nAlpha, 255);
    RebuildFace();
}

void CDropWindow::RebuildFace()
{
    // Built from the untouched m_face each time, so repeated opacity changes do not add up.
    m_drawnFace = m_face.isNull() ? QImage() : MakeLayeredImage(m_face, m_alpha);
    if (!m_faceRegion.isEmpty())
        setMask(m_faceRegion);
    update();
}

void CDropWindow::UpdateSpeed(uint32_t nSpeedSum, const QString &text)
{
    m_toolTipText = text;
    m_speedSum = nSpeedSum;
    // A quiet second clears the speed text; the graph keeps its last title.
    if (m_speedSum != 0) {
        m_speedText = FormatByteSize(m_speedSum, false);
        m_graph->SetTitle(m_speedText);
    } else {
        m_speedText.clear();
    }
    m_graph->DrawGrid();
    // The graph gets whole units of 1024 bytes: 2048000 becomes 2000, and anything below 1024
    // becomes 0. Each call appends one point, so the caller's tick sets the graph's pace.
    m_graph->AppendPoint(static_cast<double>(nSpeedSum >> 10));
    update();
}

void CDropWindow::SetGraphVisible(bool bVisible)
{
    m_graphVisible = bVisible;
    m_graph->setVisible(bVisible);
}

void CDropWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces the old pixels with transparent ones; blending transparency over them
    // would leave them as they were. The face is then blended normally.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_drawnFace.isNull())
        painter.drawImage(0, 0, m_drawnFace);
}

void CDropWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_graph->setGeometry(rect());
}

void CDropWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The desktop moves the window, where it allows programs to.
        if (QWindow *window = windowHandle())
            window->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CDropWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit menuRequested(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CDropWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // A repeated enter without a leave does not start the delay again.
    if (!m_hovering) {
        m_hovering = true;
        m_hoverTimer.start();
    }
}

void CDropWindow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_hovering) {
        m_hovering = false;
        m_hoverTimer.stop();
        if (m_toolTip)
            m_toolTip->Hide();
    }
}

void CDropWindow::OnHoverTimer()
{
    // The timer keeps running; a shown tip stays as it is.
    if (!m_toolTip)
        return;
    // Set at each tick, so a tip that stays open gets the latest text from UpdateSpeed.
    m_toolTip->SetText(m_toolTipText);
    m_toolTip->Show(mapToGlobal(rect().bottomLeft()));
}

void CDropWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Only the kind of data is checked here; dropEvent looks at the content and still refuses text
    // that is blank after trimming.
    if (data && (data->hasUrls() || data->hasText()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CDropWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    QStringList urls;
    // Addresses win over text when a drag offers both. Plain text goes out as a single entry even
    // if it has several lines, so splitting it is up to the receiver.
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls())
            urls.append(url.toString());
    } else if (data && data->hasText()) {
        const QString text = data->text().trimmed();
        if (!text.isEmpty())
            urls.append(text);
    }
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit urlsDropped(urls);
}

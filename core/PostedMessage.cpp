/*
 * Builds an event that carries a user message, under a type number obtained from Qt at run time.
 */
#include "core/PostedMessage.h"

QEvent::Type CPostedMessage::EventType()
{
    // Registered once, on the first call; later calls return the same number.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CPostedMessage::CPostedMessage(uint32_t nMessage, quint64 wParam, qint64 lParam)
    : QEvent(EventType())
    , m_message(nMessage)
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

CPostedMessage::~CPostedMessage() = default;

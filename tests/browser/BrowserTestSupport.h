#pragma once

#include "core/PostedMessage.h"
#include "core/WindowRegistry.h"
#include "support/EventPump.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QThread>
#include <functional>
#include <vector>

namespace quarn::test {

// Runs the event loop until done() or the time is up; false on time-out.
inline bool WaitUntil(const std::function<bool()> &done, int ms = 20000)
{
    return PumpUntil(done, ms);
}

// Runs the event loop for a while: only before a picture is taken or where
// a test gives what must not happen a chance to show.
inline void Settle(int ms)
{
    PumpFor(ms);
}

// A window of the registry that keeps what is posted to it.
class PostSink : public QObject
{
public:
    struct POSTED
    {
        uint32_t message;
        QString text; // a QString payload
        QImage image; // an image payload (favicons)
    };

    uint32_t Id() const { return m_id.Get(); }
    std::vector<POSTED> posts;
    std::function<void(const CPostedMessage &)> inspect;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != CPostedMessage::EventType())
            return QObject::event(e);
        const auto *message = static_cast<CPostedMessage *>(e);
        POSTED posted {message->Message(), {}, {}};
        if (const QString *text = message->Payload<QString>())
            posted.text = *text;
        if (inspect)
            inspect(*message);
        posts.push_back(posted);
        return true;
    }

private:
    CWindowId m_id {this};
};

// A small picture in a format.
inline QByteArray Picture(const char *format, int side = 16, QRgb colour = 0xFF2060C0)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace quarn::test

#pragma once

#include <QEvent>
#include <cstdint>
#include <memory>
#include <typeinfo>

// A user message (UM_*) posted to a window: its number, two parameters and a
// payload that the event owns. Delivered on the user-interface thread; when
// the event is dropped (the window is gone, the application quits) the
// payload goes with it, so nothing posted can leak.
class CPostedMessage : public QEvent
{
public:
    static QEvent::Type EventType();

    explicit CPostedMessage(uint32_t nMessage, quint64 wParam = 0, qint64 lParam = 0);
    ~CPostedMessage() override;

    uint32_t Message() const { return m_message; }
    quint64 WParam() const { return m_wParam; }
    qint64 LParam() const { return m_lParam; }

    template <typename T> void SetPayload(std::unique_ptr<T> value)
    {
        m_payload = std::make_unique<Holder<T>>(std::move(value));
    }
    // The payload when it is a T, else null.
    template <typename T> T *Payload() const
    {
        auto *holder =
            m_payload && m_payload->Type() == typeid(T) ? static_cast<Holder<T> *>(m_payload.get()) : nullptr;
        return holder ? holder->value.get() : nullptr;
    }

private:
    struct HolderBase
    {
        virtual ~HolderBase() = default;
        virtual const std::type_info &Type() const = 0;
    };
    template <typename T> struct Holder : HolderBase
    {
        explicit Holder(std::unique_ptr<T> v)
            : value(std::move(v))
        {
        }
        const std::type_info &Type() const override { return typeid(T); }
        std::unique_ptr<T> value;
    };

    uint32_t m_message;
    quint64 m_wParam;
    qint64 m_lParam;
    std::unique_ptr<HolderBase> m_payload;
};

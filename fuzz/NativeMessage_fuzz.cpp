// The native-messaging host reads whatever the browser's pipe carries: any
// bytes must give one frame or an orderly refusal, and any frame text must
// parse into a request and, for a batch, into record texts, without a fault,
// an escaping exception or unbounded work.
#include "nativehost/NativeBatch.h"
#include "nativehost/NativeMessage.h"
#include "nativehost/NativeRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("native-message", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != ssize_t(size) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return 0;
    }
    QByteArray frame;
    const NATIVE_MESSAGE::ReadResult result = NATIVE_MESSAGE::Read(fd, &frame);
    close(fd);
    if (result != NATIVE_MESSAGE::ReadResult::Message) {
        if (!frame.isEmpty())
            std::abort();
        return 0;
    }
    if (size_t(frame.size()) + 4 > size)
        std::abort();

    const QString text = NATIVE_REQUEST::TextOfFrame(frame);
    const NATIVE_REQUEST request = NATIVE_REQUEST::Parse(text);
    PercentDecode(text);
    if (request.kind == NATIVE_REQUEST::BatchDownload) {
        std::vector<QByteArray> texts;
        int skipped = 0;
        QString why;
        CNativeBatch::RecordTexts(request.RequestText, &texts, &skipped, &why);
        for (const QByteArray &recordText : texts)
            if (recordText.size() > CNativeBatch::kMaxRecordText)
                std::abort();
    }
    return 0;
}

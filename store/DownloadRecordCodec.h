#pragma once

#include "store/Category.h"
#include "store/DownloadItem.h"
#include "store/StoredDownload.h"
#include "store/URLRow.h"
#include "util/PropertyBag.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

class CLocalTimeConverter;
class CStoredPasswordCipher;

// The stored form of a download and of a category: one property bag per record
// in "QNURLs.qdb" and "QNCats.qdb". Texts are UTF-8 and a zero byte, times are
// 16-byte local calendar times, the login password is kept enciphered. Reading
// accepts the 4-byte sizes of earlier versions and plain-text passwords.
class CDownloadRecordCodec
{
public:
    // The stored record of a download.
    static void ItemToBag(const DOWNLOAD_ITEM &item, CPropertyBag &bag);
    // What a loader of many records takes once and keeps from record to record:
    // the password cipher (its key set up once), the time converter (the zone
    // read once) and the passwords already deciphered (most records share the
    // empty one). One loader belongs to one thread.
    struct LOADER
    {
        explicit LOADER(std::shared_ptr<const CStoredPasswordCipher> cipher);
        ~LOADER();
        LOADER(const LOADER &) = delete;
        LOADER &operator=(const LOADER &) = delete;

        std::shared_ptr<const CStoredPasswordCipher> pCipher;
        std::unique_ptr<CLocalTimeConverter> pTimes;
        QHash<QByteArray, QByteArray> passwords; // stored bytes -> plain text (UTF-8)
    };

    // A new record (as the store keeps it, see CStoredDownload) and its row from
    // a stored record; null when a date is damaged. Without a loader the current
    // key and zone are read for the record.
    static CStoredDownload *StoredFromBag(const CPropertyBag &bag, CURLRow &row, LOADER *pLoader = nullptr);
    static void CategoryToBag(const CATEGORY &category, CPropertyBag &bag);
    static void CategoryFromBag(const CPropertyBag &bag, CATEGORY &category);
    // The record's identifier, 0 when it has none (for messages about it).
    static uint32_t StoredURLID(const CPropertyBag &bag);
};

#pragma once

#include "store/Category.h"
#include "store/DownloadItem.h"
#include "store/URLRow.h"
#include "util/PropertyBag.h"

#include <cstdint>

class CStoredPasswordCipher;

// The stored form of a download and of a category: one property bag per record
// in "QNURLs.qdb" and "QNCats.qdb". Texts are UTF-8 and a zero byte, times are
// 16-byte local calendar times, the login password is kept enciphered. Reading
// accepts the 4-byte sizes of earlier versions and plain-text passwords.
class CDownloadRecordCodec
{
public:
    // The stored record of a download (row: URLID, CatID, URLorg, Status).
    static void ItemToBag(const CURLRow &row, CPropertyBag &bag);
    // A new record and its row from a stored record; null when a date is damaged.
    // A loader of many records passes the password cipher it took once; without
    // it the current key is read for the record.
    static DOWNLOAD_ITEM *ItemFromBag(const CPropertyBag &bag, CURLRow &row,
                                      const CStoredPasswordCipher *pCipher = nullptr);
    static void CategoryToBag(const CATEGORY &category, CPropertyBag &bag);
    static void CategoryFromBag(const CPropertyBag &bag, CATEGORY &category);
    // The record's identifier, 0 when it has none (for messages about it).
    static uint32_t StoredURLID(const CPropertyBag &bag);
};

#pragma once

#include "store/DownloadRecordCodec.h"
#include "util/RecordLoadSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CStoredPasswordCipher;

// The download file's records as the parallel load makes them: each record's
// bag becomes its row and record (CDownloadRecordCodec::StoredFromBag) on a
// worker thread, with a loader per context, and is handed to the store in file
// order.
class CDownloadLoadSink : public IRecordLoadSink
{
public:
    // On the loading thread, in file order: the record (null when a date is
    // damaged; then only its id is known) and its row. The record is the
    // callee's.
    using Keep = std::function<void(uint32_t nURLID, CStoredDownload *pRecord, CURLRow &row)>;

    CDownloadLoadSink(const std::shared_ptr<const CStoredPasswordCipher> &cipher, uint32_t nWorkers,
                      Keep keep);
    ~CDownloadLoadSink() override;

    std::unique_ptr<CProduct> Parse(uint32_t nContext, const CPropertyBag &bag) override;
    void Accept(std::unique_ptr<CProduct> product) override;

private:
    struct PARSED;

    // By context; made here, on the loading thread (a loader reads the zone).
    std::vector<std::unique_ptr<CDownloadRecordCodec::LOADER>> m_loaders;
    Keep m_keep;
};

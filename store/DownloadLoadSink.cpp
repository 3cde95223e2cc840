/*
 * Turns property bags into stored downloads in two steps: Parse builds the record and its row, and
 * Accept hands them to the keep callback.
 */
#include "store/DownloadLoadSink.h"

#include "store/StoredPasswordCipher.h"

struct CDownloadLoadSink::PARSED : CProduct
{
    CURLRow row;
    std::unique_ptr<CStoredDownload> pRecord;
    uint32_t nURLID = 0;
};

CDownloadLoadSink::CDownloadLoadSink(const std::shared_ptr<const CStoredPasswordCipher> &cipher,
                                     uint32_t nWorkers, Keep keep)
    : m_keep(std::move(keep))
{
    // Runs to nWorkers inclusive, so 3 workers give 4 loaders, for contexts 0 to 3; a higher
    // context makes at() throw.
    for (uint32_t i = 0; i <= nWorkers; ++i)
        m_loaders.push_back(std::make_unique<CDownloadRecordCodec::LOADER>(cipher));
}

CDownloadLoadSink::~CDownloadLoadSink() = default;

std::unique_ptr<IRecordLoadSink::CProduct> CDownloadLoadSink::Parse(uint32_t nContext,
                                                                    const CPropertyBag &bag)
{
    auto parsed = std::make_unique<PARSED>();
    parsed->pRecord.reset(
        CDownloadRecordCodec::StoredFromBag(bag, parsed->row, m_loaders.at(nContext).get()));
    // Without a record the identifier is read from the bag, so the callback still learns which
    // download it was.
    parsed->nURLID = parsed->pRecord ? parsed->pRecord->URLID : CDownloadRecordCodec::StoredURLID(bag);
    return parsed;
}

void CDownloadLoadSink::Accept(std::unique_ptr<CProduct> product)
{
    if (!product)
        return; // Parse makes one for every record
    auto &parsed = static_cast<PARSED &>(*product);
    // The callback takes ownership of the record, and gets null when none could be built.
    m_keep(parsed.nURLID, parsed.pRecord.release(), parsed.row);
}

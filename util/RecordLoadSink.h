#pragma once

#include <cstdint>
#include <memory>

class CPropertyBag;

// What a record database load (CRecordDatabase::LoadAll) makes of each record:
// the parse on worker threads, the keeping on the loading thread in file order.
class IRecordLoadSink
{
public:
    // What Parse made of one record, handed to Accept.
    class CProduct
    {
    public:
        virtual ~CProduct() = default;
    };

    virtual ~IRecordLoadSink() = default;

    // On a worker thread, for every record that parsed and has its key: what it
    // becomes (may be null). `nContext` is below the load's worker count + 1
    // and no two calls with one context run at once: per-context state needs
    // no lock, anything shared must be read-only. A product the load does not
    // keep (a repeated identifier, a chain that runs into another record) is
    // destroyed on the loading thread.
    virtual std::unique_ptr<CProduct> Parse(uint32_t nContext, const CPropertyBag &bag) = 0;
    // On the loading thread, in file order, for every record LoadNext would
    // have returned, after the database indexed it.
    virtual void Accept(std::unique_ptr<CProduct> product) = 0;
};

#pragma once

#include "util/LanguageText.h"

#include <memory>

namespace quarn::test {

// Serves "S<id>" for every text id (and "D<dialog>.<control>" for dialog
// controls below 1000, none above) while it lives, so tests can tell which text a
// result was built from; the source installed before is put back afterwards.
class FakeLanguageText
{
public:
    FakeLanguageText()
        : m_previous(CLanguageText::SetSource(std::make_shared<Source>()))
    {
    }
    ~FakeLanguageText() { CLanguageText::SetSource(m_previous); }
    FakeLanguageText(const FakeLanguageText &) = delete;
    FakeLanguageText &operator=(const FakeLanguageText &) = delete;

private:
    struct Source : CLanguageText
    {
        QString LoadString(unsigned int nID) const override { return QStringLiteral("S%1").arg(nID); }
        QString LoadDialogText(unsigned int nDialogID, unsigned int nControlID) const override
        {
            return nControlID < 1000 ? QStringLiteral("D%1.%2").arg(nDialogID).arg(nControlID) : QString();
        }
    };
    std::shared_ptr<const CLanguageText> m_previous;
};

} // namespace quarn::test

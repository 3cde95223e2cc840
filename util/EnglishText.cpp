/*
 * Answers text lookups from a language file linked into the program; both lookups go through
 * File(), so the first one triggers the parse.
 */
#include "util/EnglishText.h"

#include <QByteArray>

extern const unsigned char kEnglishLanguageFile[];
extern const unsigned long kEnglishLanguageFileSize;

QString CEnglishText::LoadString(unsigned int nID) const
{
    return File().LoadString(nID);
}

QString CEnglishText::LoadDialogText(unsigned int nDialogID, unsigned int nControlID) const
{
    return File().GetDialogText(nDialogID, nControlID);
}

const CLanguageFile &CEnglishText::File()
{
    // A local static is initialised once, even when threads race here. fromRawData copies nothing
    // and relies on the array lasting as long as the program.
    static const CLanguageFile file =
        CLanguageFile::Parse(QByteArray::fromRawData(reinterpret_cast<const char *>(kEnglishLanguageFile),
                                                     qsizetype(kEnglishLanguageFileSize)),
                             QStringLiteral("English.lang (built in)"));
    return file;
}

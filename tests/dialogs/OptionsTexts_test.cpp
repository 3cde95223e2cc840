/*
 * Builds the options dialog once with a recording text source installed, then uses the recorded
 * requests as the checklist for the translations. The recorder answers from the English file, so a
 * gap there shows up while the dialog is being constructed. The text source is shared by the whole
 * process, so the earlier one is put back before the results are checked.
 */
#include "core/QNDownloadDoc.h"
#include "dialogs/options/OptionsDialog.h"
#include "store/AccountStore.h"
#include "support/TempHome.h"
#include "util/EnglishText.h"
#include "util/LanguageFile.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The English texts, noting every dialog text asked for that the file lacks.
class RecordingText : public CLanguageText
{
public:
    QString LoadString(unsigned int nID) const override
    {
        const QString text = CEnglishText::File().LoadString(nID);
        if (text.isEmpty())
            missing.insert(QStringLiteral("string %1").arg(nID));
        return text;
    }
    QString LoadDialogText(unsigned int nDialogID, unsigned int nControlID) const override
    {
        // Noted before the lookup, so a text absent in English is still looked for in the other
        // languages.
        asked.insert({nDialogID, nControlID});
        const QString text = CEnglishText::File().GetDialogText(nDialogID, nControlID);
        if (text.isEmpty())
            missing.insert(QStringLiteral("dialog %1 control %2").arg(nDialogID).arg(nControlID));
        return text;
    }
    // Mutable because the overridden loaders are const. As a set it keeps one entry for a pair
    // that is asked for repeatedly.
    mutable std::set<std::pair<unsigned int, unsigned int>> asked;
    mutable std::set<QString> missing;
};

} // namespace

TEST(OptionsTexts, EveryTextTheDialogAsksForIsInEveryLanguage)
{
    quarn::test::TempHome home;
    auto recording = std::make_shared<RecordingText>();
    const auto before = CLanguageText::SetSource(recording);
    {
        // The inner block destroys the dialog, the accounts and the document while the recorder is
        // still installed.
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        CQNDownloadDoc doc(options);
        CAccountStore accounts;
        COptionsDialog dialog(doc, accounts, nullptr);
    }
    CLanguageText::SetSource(before);
    // The first element is read only when the check fails, which means the set is not empty.
    EXPECT_TRUE(recording->missing.empty()) << recording->missing.begin()->toStdString();
    // Guards against an empty pass: with few recorded pairs the language loop would prove nothing.
    EXPECT_GT(recording->asked.size(), 80u);

    for (const char *language : {"German", "French"}) {
        CLanguageFile file;
        ASSERT_TRUE(
            file.Load(QStringLiteral(QUARN_SOURCE_DIR "/translations/%1.lang").arg(QLatin1String(language))));
        for (const auto &[dialogID, controlID] : recording->asked)
            EXPECT_FALSE(file.GetDialogText(dialogID, controlID).isEmpty())
                << language << " dialog " << dialogID << " control " << controlID;
    }
}

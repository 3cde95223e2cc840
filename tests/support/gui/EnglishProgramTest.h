#pragma once

// Where the window tests start: the program folder is the built one (its
// language files and styles), trace lines are dropped, and the English
// language file is loaded. A fixture that builds on it frees its windows in its
// own TearDown and then calls this one's.
#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "platform/Folders.h"
#include "platform/TraceSink.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace quarn::test {

class EnglishProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = platform::Folders::ProgramDir();
        platform::Folders::SetProgramDir(QStringLiteral(QUARN_PROGRAM_DIR));
        platform::TraceSink::SetSink([](const QString &) {});
        language = std::make_unique<CLanguageManger>();
        ASSERT_TRUE(
            language->LoadLanguage(CLanguageManger::TranslationsFolder() + QStringLiteral("/English.lang")));
    }
    void TearDown() override
    {
        if (m_pictures)
            SetLanguagePictureSource(nullptr);
        language.reset();
        platform::TraceSink::SetSink({});
        if (!m_savedProgramDir.isEmpty())
            platform::Folders::SetProgramDir(m_savedProgramDir);
    }

    // The widgets draw the language's pictures (until TearDown).
    void UseLanguagePictures()
    {
        SetLanguagePictureSource(language.get());
        m_pictures = true;
    }

    std::unique_ptr<CLanguageManger> language;

private:
    QString m_savedProgramDir;
    bool m_pictures = false;
};

} // namespace quarn::test

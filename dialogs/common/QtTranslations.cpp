/*
 * Keeps the one installed Qt translator in a function-local static and swaps it by locale. The old
 * one is removed first, so every early return leaves none of its texts in use.
 */
#include "dialogs/common/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

// Installed on the UI thread only, where language switches happen.
std::unique_ptr<QTranslator> &Installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

bool CQtTranslations::Install(const QLocale &locale)
{
    std::unique_ptr<QTranslator> &installed = Installed();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (!QCoreApplication::instance() || locale.language() == QLocale::English)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // installTranslator does not take ownership, so the static must keep the translator alive
    // while Qt uses it.
    installed = std::move(translator);
    return true;
}

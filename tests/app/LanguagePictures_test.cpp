// What the shipped language files give the windows, drawn: every icon at 16 and
// 32 pixels, every bitmap, and the download window's menu bar in each language,
// saved to <build>/screenshots/ for a look. Assertions check that each picture
// draws something and each menu entry has a text.
#include "dialogs/common/LanguageManger.h"

#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "support/TempHome.h"
#include "util/ResourceIds.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <gtest/gtest.h>

#include "support/gui/WidgetApplication.h"

namespace {

bool App()
{
    return quarn::test::WidgetApplication();
}

// The macro must be a string literal, since the compiler joins it to the rest of the path. mkpath
// also succeeds when the folder is already there, so each caller can simply ask for its path.
QString ScreenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(QUARN_PROGRAM_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(name);
}

// True when the image has a pixel that is not fully transparent.
bool DrawsSomething(const QImage &image)
{
    // A null or empty image has no rows and falls through to false, so a picture that failed to
    // load counts as drawing nothing.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}

// Builds real menus from the loaded description and calls itself for each popup, to whatever depth
// the file nests them. The command id travels as the action's data.
void AddItems(QMenu *menu, const QList<LANGUAGE_MENU_ITEM> &items)
{
    for (const LANGUAGE_MENU_ITEM &item : items) {
        if (item.kind == LANGUAGE_MENU_ITEM::Separator) {
            menu->addSeparator();
        } else if (item.kind == LANGUAGE_MENU_ITEM::Popup) {
            AddItems(menu->addMenu(item.strText), item.items);
        } else {
            EXPECT_FALSE(item.strText.isEmpty()) << "command " << item.nCommandID;
            menu->addAction(item.strText)->setData(item.nCommandID);
        }
    }
}

// The parameter is the name of a language file. Unlike a test on made-up files, this one points
// the program folder at the real one.
class LanguagePictures : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        if (!App())
            GTEST_SKIP() << "needs a widget application";
        m_savedProgramDir = platform::Folders::ProgramDir();
        platform::Folders::SetProgramDir(QStringLiteral(QUARN_PROGRAM_DIR));
        platform::TraceSink::SetSink([](const QString &) {});
    }
    void TearDown() override
    {
        platform::TraceSink::SetSink({});
        // gtest runs TearDown even after SetUp skipped the test. The saved folder is still empty
        // in that case and must not be set.
        if (!m_savedProgramDir.isEmpty())
            platform::Folders::SetProgramDir(m_savedProgramDir);
    }

    quarn::test::TempHome m_home;
    QString m_savedProgramDir;
};

TEST_P(LanguagePictures, EveryPictureDrawsAtBothSizes)
{
    CLanguageManger manager;
    ASSERT_TRUE(manager.LoadLanguage(CLanguageManger::TranslationsFolder() + QLatin1Char('/')
                                     + QLatin1String(GetParam())));
    const int cell = 40;
    const int perRow = 12;
    const int count = int(std::size(resource_ids::kIcons));
    // Each icon has a field 80 wide and 40 high, twelve to a row, and the row count is rounded up:
    // 25 icons give (25 + 11) / 12 = 3 rows, so 120 pixels.
    QImage sheet(perRow * cell * 2, ((count + perRow - 1) / perRow) * cell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int index = 0;
    for (unsigned int id : resource_ids::kIcons) {
        const QIcon icon = manager.LoadIcon(id);
        // Icon 13 lands in column 1 of row 1, at 80,40. Its small picture starts 4 pixels in and
        // the large one 28, so the two do not overlap.
        const int x = (index % perRow) * cell * 2;
        const int y = (index / perRow) * cell;
        for (int size : {16, 32}) {
            const QImage image = icon.pixmap(size, size).toImage();
            EXPECT_TRUE(DrawsSomething(image)) << "icon " << id << " at " << size;
            painter.drawImage(x + (size == 16 ? 4 : 28), y + 4, image);
        }
        ++index;
    }
    painter.end();
    sheet.save(ScreenshotPath(QStringLiteral("language-icons-%1.png").arg(QFileInfo(GetParam()).baseName())));

    for (unsigned int id : resource_ids::kBitmaps) {
        const QPixmap bitmap = manager.LoadBitmap(id);
        // A missing bitmap ends the test here, whereas a blank icon above is recorded and the loop
        // goes on to the next.
        ASSERT_FALSE(bitmap.isNull()) << "bitmap " << id;
        EXPECT_TRUE(DrawsSomething(bitmap.toImage())) << "bitmap " << id;
    }
}

TEST_P(LanguagePictures, DownloadWindowMenuBar)
{
    CLanguageManger manager;
    ASSERT_TRUE(manager.LoadLanguage(CLanguageManger::TranslationsFolder() + QLatin1Char('/')
                                     + QLatin1String(GetParam())));
    QMenuBar bar;
    const QList<LANGUAGE_MENU_ITEM> menu = manager.LoadMenu(128);
    // The count must hold before going on, because the second popup is taken by index further
    // down.
    ASSERT_EQ(menu.size(), 5);
    QList<QMenu *> popups;
    for (const LANGUAGE_MENU_ITEM &popup : menu) {
        ASSERT_EQ(popup.kind, LANGUAGE_MENU_ITEM::Popup);
        QMenu *sub = bar.addMenu(popup.strText);
        AddItems(sub, popup.items);
        popups.append(sub);
    }
    // The bar and its second menu (the download commands) side by side.
    bar.resize(bar.sizeHint().width() + 40, bar.sizeHint().height());
    const QPixmap barShot = bar.grab();
    // The menu is never shown, so its style has to be applied by hand before its size hint is
    // asked for; otherwise the hint could be that of an unstyled menu.
    popups[1]->ensurePolished();
    popups[1]->resize(popups[1]->sizeHint());
    const QPixmap menuShot = popups[1]->grab();
    QImage shot(std::max(barShot.width(), menuShot.width()), barShot.height() + menuShot.height(),
                QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, barShot);
    painter.drawPixmap(0, barShot.height(), menuShot);
    // Painting on the image is finished explicitly before it is saved, as the painter itself lives
    // until the end of the test.
    painter.end();
    shot.save(ScreenshotPath(QStringLiteral("language-menu-%1.png").arg(QFileInfo(GetParam()).baseName())));
    EXPECT_GT(menuShot.height(), 200);
}

// Both tests run once for each file. The names must match the shipped ones exactly, as they are
// appended to the translations folder and also name the screenshots.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguagePictures,
                         ::testing::Values("English.lang", "German.lang", "French.lang"));

} // namespace

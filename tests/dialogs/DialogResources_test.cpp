// The one way the windows make a menu from a language menu tree, and the one
// way they read a dialog's texts: what each hook sees, and where a text comes
// from when the loaded file lacks it.
#include "dialogs/common/DialogResources.h"
#include "dialogs/common/DialogTexts.h"
#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "support/TempHome.h"
#include "util/EnglishText.h"
#include "util/LanguageText.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

LANGUAGE_MENU_ITEM Command(unsigned int id, const QString &text)
{
    LANGUAGE_MENU_ITEM item;
    item.kind = LANGUAGE_MENU_ITEM::Command;
    item.nCommandID = id;
    item.strText = text;
    return item;
}

TEST(DialogResources, FillMenuMakesTheTreeAndHandsEachPartToItsHook)
{
    LANGUAGE_MENU_ITEM popup;
    popup.kind = LANGUAGE_MENU_ITEM::Popup;
    popup.strText = QStringLiteral("&Skin");
    popup.items = {Command(32904, QStringLiteral("&Black")), Command(32905, QStringLiteral("B&lue"))};
    LANGUAGE_MENU_ITEM separator;
    separator.kind = LANGUAGE_MENU_ITEM::Separator;
    const QList<LANGUAGE_MENU_ITEM> items = {Command(5, QStringLiteral("Re&fresh")), separator, popup};

    QMenu menu;
    QAction shared;
    QList<QMenu *> opened, filled;
    QList<unsigned int> made;
    dialog_resources::MENU_HOOKS hooks;
    hooks.shared = [&](unsigned int id) { return id == 32905 ? &shared : nullptr; };
    hooks.opened = [&](QMenu *m) { opened << m; };
    hooks.filled = [&](QMenu *m) { filled << m; };
    hooks.made = [&](QAction *action) { made << action->data().toUInt(); };
    dialog_resources::FillMenu(&menu, items, hooks);

    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Re&fresh"));
    EXPECT_EQ(actions[0]->data().toUInt(), 5u);
    EXPECT_TRUE(actions[1]->isSeparator());
    QMenu *skin = actions[2]->menu();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->title(), QStringLiteral("&Skin"));
    ASSERT_EQ(skin->actions().size(), 2);
    EXPECT_EQ(skin->actions()[1], &shared) << "a window's own action stands in the menu";
    EXPECT_EQ(shared.text(), QStringLiteral("B&lue")) << "and takes the item's text";
    EXPECT_EQ(made, (QList<unsigned int> {5, 32904})) << "only the actions the builder made";
    EXPECT_EQ(opened, (QList<QMenu *> {&menu, skin})) << "each menu as it is made";
    EXPECT_EQ(filled, (QList<QMenu *> {skin})) << "each submenu once it is full";
}

TEST(DialogResources, ADialogTextTheLoadedFileLacksComesFromTheBuiltInEnglish)
{
    quarn::test::TempHome home; // loading a language records it in the settings
    // A French file that names only the caption of the new-download dialog.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + QStringLiteral("/French.lang");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Language]\nID = 1036\n\n[Dialog 145]\n0 = Nouveau\n");
    file.close();
    const std::shared_ptr<const CLanguageText> before = CLanguageText::Source();
    CLanguageManger manager;
    ASSERT_TRUE(manager.LoadLanguage(path));
    SetLanguagePictureSource(&manager);

    constexpr CDialogTexts Text {145};
    EXPECT_EQ(Text(0), QStringLiteral("Nouveau"));
    EXPECT_EQ(Text(1), CEnglishText::File().GetDialogText(145, 1));
    EXPECT_FALSE(Text(1).isEmpty());

    SetLanguagePictureSource(nullptr);
    CLanguageText::SetSource(before); // the other tests read the texts they had
}

} // namespace

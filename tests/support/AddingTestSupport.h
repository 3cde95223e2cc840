/*
 * Lets the adding of downloads run without a window. FakeAddHost stores the calls made to it in
 * its members and lets a test's function answer the dialog, while AddingDoc opens a real document
 * over a temporary home. What the window was asked can then be compared with what Items finds in
 * the store.
 */
#pragma once

// A scripted download window for the add routine and the record processor:
// it answers the dialog with a script and records what the window was asked.
#include "core/AddDownloadHost.h"
#include "core/QNDownloadDoc.h"
#include "support/SavedSettings.h"
#include "support/TempHome.h"

#include <QDir>
#include <functional>
#include <vector>

namespace quarn::test {

struct FakeAddHost : IAddDownloadHost
{
    bool RunNewDownloadDialog(NEW_DOWNLOAD_VALUES &values) override
    {
        // Copied before the script runs, so this holds the values as they were offered, without
        // the script's changes.
        dialogs.push_back(values);
        // With no script set the answer is false. A script gets the values by reference and may
        // edit them before it returns true.
        return dialog ? dialog(values) : false;
    }
    void ShowMessage(uint32_t textId, bool information) override
    {
        messages.push_back({textId, information});
    }
    void PostToView(uint32_t message, quint64 wParam, qint64 lParam) override
    {
        posts.push_back({message, wParam, lParam});
    }
    bool ChooseURLs(QStringList &urls, bool &showDialogEach, uint32_t &startChoice) override
    {
        // Keeps only the latest list. The three arguments go back unchanged with true, so the
        // whole list counts as chosen.
        offered = urls;
        (void)showDialogEach;
        (void)startChoice;
        return true;
    }
    void PostCommand(uint32_t commandId) override { commands.push_back(commandId); }
    void ShowLeechDialog(const QString &pageURL, uint32_t filter, const QString &cookie) override
    {
        leeches.push_back({pageURL, filter, cookie});
    }
    void SwitchToDownloadSide() override { ++switches; }

    // The recorders fill this and the next two structs by position, so the order of their fields
    // must match the lists passed to push_back.
    struct MESSAGE
    {
        uint32_t id;
        bool information;
    };
    struct POST
    {
        uint32_t message;
        quint64 wParam;
        qint64 lParam;
    };
    struct LEECH
    {
        QString url;
        uint32_t filter;
        QString cookie;
    };
    std::function<bool(NEW_DOWNLOAD_VALUES &)> dialog;
    std::vector<NEW_DOWNLOAD_VALUES> dialogs;
    std::vector<MESSAGE> messages;
    std::vector<POST> posts;
    std::vector<uint32_t> commands;
    std::vector<LEECH> leeches;
    QStringList offered;
    int switches = 0;
};

// A document over a temporary home, its downloads going to Downloads().
struct AddingDoc
{
    AddingDoc()
    {
        // The folder is stored first: the built-in categories take theirs from it.
        SaveDownloadSettings(Downloads());
        QDir().mkpath(Downloads());
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        doc = std::make_unique<CQNDownloadDoc>(options);
        doc->OnNewDocument();
    }
    QString Downloads() const { return home.Path() + QStringLiteral("/Downloads"); }
    void SetStart(uint32_t onStartDL, uint32_t startSetting)
    {
        // Read first and written back whole, so the settings other than these two keep their
        // values.
        DOWNLOAD_OPTIONS download = doc->Settings().GetDownload();
        download.OnStartDL = onStartDL;
        download.StartSetting = startSetting;
        doc->Settings().SetDownload(download);
    }
    // Every stored download, in id order.
    std::vector<DOWNLOAD_ITEM> Items()
    {
        std::vector<DOWNLOAD_ITEM> items;
        // Ids may have gaps, so the loop tries each one and stops once it has found as many as the
        // store counts. With ids 1 and 3 stored it tries 1, 2 and 3. Ids from 1000 on are not
        // looked at.
        for (uint32_t id = 1; id < 1000 && items.size() < doc->Store().GetCount(); ++id) {
            DOWNLOAD_ITEM item;
            if (doc->Store().GetItem(id, item))
                items.push_back(item);
        }
        return items;
    }

    // Must stay above doc: members are destroyed in reverse order, so the document goes while its
    // folder still exists.
    TempHome home;
    std::unique_ptr<CQNDownloadDoc> doc;
};

} // namespace quarn::test

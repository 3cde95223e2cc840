#include "core/MainFrameCommands.h"

#include "store/DownloadItem.h"

#include <algorithm>

namespace {

struct FIXED_ROUTE
{
    int nCommand;
    MAIN_TARGET target;
    int nArg;
};

// Single commands; ranges are handled in Route.
constexpr FIXED_ROUTE kFixed[] = {
    {195, MAIN_TARGET::ListView, 195},
    {32829, MAIN_TARGET::ListView, 32829},
    {196, MAIN_TARGET::ListView, 196},
    {32830, MAIN_TARGET::ListView, 32830},
    {32831, MAIN_TARGET::ListView, 32831},
    {32832, MAIN_TARGET::ListView, 32832},
    {32833, MAIN_TARGET::ListView, 32833},
    {32898, MAIN_TARGET::ListView, 32898},
    {32896, MAIN_TARGET::ListView, 32896},
    {32881, MAIN_TARGET::ListView, 32881},
    {32864, MAIN_TARGET::ListView, 32864},
    {32825, MAIN_TARGET::ListView, 32825},
    {60020, MAIN_TARGET::ListView, 60020},
    {32877, MAIN_TARGET::ListView, 32877},
    {32834, MAIN_TARGET::ListView, 32834},
    {32836, MAIN_TARGET::ListView, 32836},
    {32894, MAIN_TARGET::ListView, 32894},
    {5, MAIN_TARGET::ReloadList, 0},
    {32805, MAIN_TARGET::ResetLayout, 0},
    {32844, MAIN_TARGET::NewCategory, 0},
    {32847, MAIN_TARGET::EditCategory, 0},
    {32845, MAIN_TARGET::DeleteCategory, 0},
    {32887, MAIN_TARGET::OpenCategoryFolder, 0},
    {197, MAIN_TARGET::NewFromClipboard, 0},
    {57600, MAIN_TARGET::NewFromClipboard, 0},
    {32835, MAIN_TARGET::PasteURLs, 0},
    {32889, MAIN_TARGET::ExportList, 0},
    {32888, MAIN_TARGET::ImportList, 0},
    {32837, MAIN_TARGET::BatchDialog, 0},
    {32878, MAIN_TARGET::LeechDialog, 0},
    {32826, MAIN_TARGET::Options, 0},
    {32810, MAIN_TARGET::CheckUpdate, 0},
    {35001, MAIN_TARGET::CustomiseBars, 0},
    {32842, MAIN_TARGET::DropWindow, 0},
    {36300, MAIN_TARGET::SearchPortal, 0},
    {36303, MAIN_TARGET::SearchType, 0},
    {36304, MAIN_TARGET::SearchType, 1},
    {36311, MAIN_TARGET::ClearSearchHistory, 0},
    {60018, MAIN_TARGET::ClearDetectedVideos, 0},
    {57669, MAIN_TARGET::OpenAddress, 0},
    {57670, MAIN_TARGET::OpenAddress, 0},
    {57671, MAIN_TARGET::OpenAddress, 0},
    // The application's own commands, which reach it through this window.
    {57664, MAIN_TARGET::About, 0},
    {57667, MAIN_TARGET::WebPage, 328},
    {36313, MAIN_TARGET::WebPage, 333},
    {32813, MAIN_TARGET::WebPage, 322},
    {32815, MAIN_TARGET::WebPage, 323},
    {32820, MAIN_TARGET::WebPage, 143},
    {32822, MAIN_TARGET::WebPage, 36321},
    {32823, MAIN_TARGET::WebPage, 36322},
    {32824, MAIN_TARGET::WebPage, 36323},
    {32808, MAIN_TARGET::Restore, 0},
    {60002, MAIN_TARGET::Exit, 0},
};

bool InRange(int value, int first, int last)
{
    return value >= first && value <= last;
}

} // namespace

COMMAND_ROUTE CMainFrameCommands::Route(int nCommand)
{
    for (const FIXED_ROUTE &route : kFixed) {
        if (route.nCommand == nCommand)
            return {route.target, route.nArg};
    }
    switch (nCommand) {
    case SC_SIZE: case SC_MOVE: case SC_MINIMIZE: case SC_MAXIMIZE: case SC_CLOSE: case SC_RESTORE:
        return {MAIN_TARGET::SystemCommand, nCommand};
    default:
        break;
    }
    if (InRange(nCommand, 32856, 32861))
        return {MAIN_TARGET::Priority, 32861 - nCommand};
    if (InRange(nCommand, 32773, 32777))
        return {MAIN_TARGET::TogglePane, nCommand};
    if (InRange(nCommand, 30000, 31000))
        return {MAIN_TARGET::MoveToCategory, nCommand - 30000};
    if (InRange(nCommand, 20000, 29999))
        return {MAIN_TARGET::DetectedVideo, nCommand - 20000};
    if (InRange(nCommand, 32904, 32906))
        return {MAIN_TARGET::Skin, nCommand - 32904};
    if (InRange(nCommand, kFirstLanguageCommand, kLastLanguageCommand))
        return {MAIN_TARGET::Language, nCommand};
    if (InRange(nCommand, 60003, 60017))
        return {MAIN_TARGET::StartLink, nCommand - 60002};
    return {};
}

bool CMainFrameCommands::IsApplicationCommand(int nCommand)
{
    switch (Route(nCommand).target) {
    case MAIN_TARGET::About:
    case MAIN_TARGET::CheckUpdate:
    case MAIN_TARGET::WebPage:
        return true;
    default:
        return false;
    }
}

bool CMainFrameCommands::IsPriorityEnabled(const std::vector<int32_t> &selectedStatuses)
{
    if (selectedStatuses.empty())
        return false;
    return std::all_of(selectedStatuses.begin(), selectedStatuses.end(), [](int32_t status) {
        return status == STATUS_FAILED || status == STATUS_STOPPED || status == STATUS_NOT_STARTED;
    });
}

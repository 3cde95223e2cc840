#pragma once

// The command ids of the menus and toolbars. The language files' menus and
// toolbars carry these numbers, so the values are fixed; the code uses the
// names. Ranges give their first and last id.

namespace command_ids {

// The download list (the list view carries them out). The toolbar's start,
// stop and new buttons have ids of their own that borrow the menu's texts.
inline constexpr int kStartSelectedButton = 195;
inline constexpr int kStopSelectedButton = 196;
inline constexpr int kNewDownloadButton = 197;
inline constexpr int kStartSelected = 32829;
inline constexpr int kStopSelected = 32830;
inline constexpr int kStartAll = 32831;
inline constexpr int kStopAll = 32832;
inline constexpr int kDelete = 32833;
inline constexpr int kCopyURLs = 32834;
inline constexpr int kSelectAll = 32836;
inline constexpr int kStartNotStarted = 32881;
inline constexpr int kRemove = 32898;
inline constexpr int kDownloadAgain = 32896;
inline constexpr int kStatusWindow = 32864;
inline constexpr int kOpen = 32877;
inline constexpr int kOpenDownloadFolder = 32825;
inline constexpr int kOpenWebPage = 60020;
// Priority: the priority is kPriorityLast minus the id.
inline constexpr int kPriorityFirst = 32856;
inline constexpr int kPriorityLast = 32861;
inline constexpr int kNoCategory = 32894;
// Move to category: the category id is the id minus kMoveToCategoryFirst.
inline constexpr int kMoveToCategoryFirst = 30000;
inline constexpr int kMoveToCategoryLast = 31000;

// Categories and panes of the download window.
inline constexpr int kNewCategory = 32844;
inline constexpr int kDeleteCategory = 32845;
inline constexpr int kEditCategory = 32847;
inline constexpr int kOpenCategoryFolder = 32887;
inline constexpr int kPaneBandwidth = 32773;
inline constexpr int kPaneProperties = 32774;
inline constexpr int kPanePreview = 32775;
inline constexpr int kPaneCategories = 32776;
inline constexpr int kPaneLast = 32777;
inline constexpr int kResetLayout = 32805;
inline constexpr int kLanguageMenuPlaceholder = 32771;

// Adding downloads and list files.
inline constexpr int kFileNew = 57600;
inline constexpr int kPasteURLs = 32835;
inline constexpr int kBatch = 32837;
inline constexpr int kLeech = 32878;
inline constexpr int kExportList = 32889;
inline constexpr int kImportList = 32888;

// Windows, options and the application.
inline constexpr int kOptions = 32826;
inline constexpr int kCheckUpdate = 32810;
inline constexpr int kCustomizeBars = 35001;
inline constexpr int kDropWindow = 32842;
inline constexpr int kRestore = 32808;
inline constexpr int kExit = 60002;
inline constexpr int kAbout = 57664;
inline constexpr int kSkinFirst = 32904;
inline constexpr int kSkinLast = 32906;
inline constexpr int kLanguageFirst = 35200;
inline constexpr int kLanguageLast = 35231;

// Web pages the application opens (the address is a language text).
// The download window's three further help commands open the help page too.
inline constexpr int kHelpPage = 57667;
inline constexpr int kHelpPage2 = 57669;
inline constexpr int kHelpPage3 = 57670;
inline constexpr int kHelpPage4 = 57671;
inline constexpr int kSupportPage = 36313;
inline constexpr int kFaqPage = 32813;
inline constexpr int kForumPage = 32815;
inline constexpr int kHomePage = 32820;
inline constexpr int kNewsPage = 32822;
inline constexpr int kTutorialsPage = 32823;
inline constexpr int kContactPage = 32824;

// The caption and the browser side.
inline constexpr int kSearchPortal = 36300;
inline constexpr int kSearchTypeMenu = 36302;
inline constexpr int kSearchWeb = 36303;
inline constexpr int kSearchVideo = 36304;
inline constexpr int kClearSearchHistory = 36311;
inline constexpr int kClearDetectedVideos = 60018;
inline constexpr int kOpenURL = 60019;
// The start-page links: link n is kStartLinkFirst - 1 + n.
inline constexpr int kStartLinkFirst = 60003;
inline constexpr int kStartLinkLast = 60017;
// The detected videos: video i is kDetectedVideoFirst + i.
inline constexpr int kDetectedVideoFirst = 20000;
inline constexpr int kDetectedVideoLast = 29999;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditFind = 57636;
inline constexpr int kEditPaste = 57637;

// The list header's menu.
inline constexpr int kAlignLeft = 36335;
inline constexpr int kAlignCentre = 36336;
inline constexpr int kAlignRight = 36337;
inline constexpr int kSortAscending = 36338;
inline constexpr int kSortDescending = 36339;

} // namespace command_ids

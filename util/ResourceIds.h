/*
 * Holds the numbers by which texts, menus, icons, bitmaps, toolbars, dialogs and accelerator
 * tables are looked up, one array per kind. The texts come from a single macro list of name and
 * number pairs that is expanded twice, first into named constants and then into the array of the
 * same ids, so one new line in the list reaches both. The other arrays are plain numbers that are
 * kept by hand. Numbers are unique only within a kind: 128 is at once a text, a menu, an icon and
 * a toolbar. The list is one long macro, so every line of it except the last must end in a
 * backslash.
 */
#pragma once

// Every resource id that the program asks the language files for. The files in
// translations/ and the code share these numbers; the completeness test checks
// that each language file holds every one of them, so an id added here without
// its texts fails the build's tests with that id.

// Texts ([Strings]), each with its name: the program names a text by it
// (text_ids::kText...), and kStrings, which the completeness test checks, is
// made from the same list, so a text the program names cannot be left out of
// the check. A name says what the English text says.
#define QUARN_TEXT_IDS(X)                                                                                    \
    X(kTextQuarnCouldNotStartIts, 100)                                                                       \
    X(kTextQuarnDownloadManagerDownload, 128)                                                                \
    X(kTextBandwidth, 129)                                                                                   \
    X(kTextProperties, 130)                                                                                  \
    X(kTextPreview, 131)                                                                                     \
    X(kTextActive, 132)                                                                                      \
    X(kTextCategories, 134)                                                                                  \
    X(kTextNotStarted, 136)                                                                                  \
    X(kTextIncomplete, 137)                                                                                  \
    X(kTextAllDownloads, 138)                                                                                \
    X(kTextCompleted, 139)                                                                                   \
    X(kTextCategories140, 140)                                                                               \
    X(kTextAnAccountForThisSite, 141)                                                                        \
    X(kTextSiteAccounts, 142)                                                                                \
    X(kTextHttpsWwwQuarnsoftCom, 143)                                                                        \
    X(kTextOptions, 145)                                                                                     \
    X(kTextCheckingForANewerVersion, 151)                                                                    \
    X(kTextNotSet, 152)                                                                                      \
    X(kTextPriority, 153)                                                                                    \
    X(kTextDownloading, 154)                                                                                 \
    X(kTextCompleted155, 155)                                                                                \
    X(kTextStopped, 156)                                                                                     \
    X(kTextQueued, 157)                                                                                      \
    X(kTextConnecting, 158)                                                                                  \
    X(kTextFailed, 159)                                                                                      \
    X(kTextKBS, 162)                                                                                         \
    X(kTextLinks, 166)                                                                                       \
    X(kTextOptions167, 167)                                                                                  \
    X(kTextIdle, 168)                                                                                        \
    X(kTextCategory, 169)                                                                                    \
    X(kTextPrograms, 170)                                                                                    \
    X(kTextMusic, 171)                                                                                       \
    X(kTextVideo, 172)                                                                                       \
    X(kTextPictures, 173)                                                                                    \
    X(kTextStandard, 174)                                                                                    \
    X(kTextNoDownloadIsSelected, 177)                                                                        \
    X(kTextSeveralDownloadsAreSelected, 178)                                                                 \
    X(kTextAddresses, 179)                                                                                   \
    X(kTextFileNames, 180)                                                                                   \
    X(kTextOptions181, 181)                                                                                  \
    X(kTextURL, 182)                                                                                         \
    X(kTextFileName, 183)                                                                                    \
    X(kTextNewName, 184)                                                                                     \
    X(kTextGeneral, 185)                                                                                     \
    X(kTextStreaming, 186)                                                                                   \
    X(kTextChooseANameAFolder, 187)                                                                          \
    X(kTextEditCategory, 188)                                                                                \
    X(kTextChangeTheNameFolderIcon, 189)                                                                     \
    X(kTextSeveralDownloadsAreSelected190, 190)                                                              \
    X(kTextSpeed, 198)                                                                                       \
    X(kTextPleaseEnterAFileName, 199)                                                                        \
    X(kTextTheSiteMustBeginWith, 201)                                                                        \
    X(kTextSite, 202)                                                                                        \
    X(kTextUserName, 203)                                                                                    \
    X(kTextPassword, 204)                                                                                    \
    X(kTextCategoryProperties, 205)                                                                          \
    X(kTextPleaseEnterANameFor, 206)                                                                         \
    X(kTextPleaseEnterAFolderFor, 207)                                                                       \
    X(kTextTheFolderDoesNotExist, 208)                                                                       \
    X(kTextTheFolderCouldNotBe, 209)                                                                         \
    X(kTextId, 210)                                                                                          \
    X(kTextCompleted211, 211)                                                                                \
    X(kTextConnecting212, 212)                                                                               \
    X(kTextConnectingToTheServer, 213)                                                                       \
    X(kTextSendingTheRequest, 214)                                                                           \
    X(kTextFollowingARedirection, 215)                                                                       \
    X(kTextReadingThePage, 216)                                                                              \
    X(kTextLookingForLinks, 217)                                                                             \
    X(kTextDone, 218)                                                                                        \
    X(kTextThePageCouldNotBe, 219)                                                                           \
    X(kTextFileName220, 220)                                                                                 \
    X(kTextURL221, 221)                                                                                      \
    X(kTextOnlyTheFirstPartOf, 222)                                                                          \
    X(kTextType, 223)                                                                                        \
    X(kTextProgress, 224)                                                                                    \
    X(kTextStatus, 225)                                                                                      \
    X(kTextSize, 226)                                                                                        \
    X(kTextReceived, 227)                                                                                    \
    X(kTextSpeed228, 228)                                                                                    \
    X(kTextPriority229, 229)                                                                                 \
    X(kTextAdded, 230)                                                                                       \
    X(kTextElapsed, 231)                                                                                     \
    X(kTextTimeLeft, 232)                                                                                    \
    X(kTextRetries, 233)                                                                                     \
    X(kTextScheduler, 234)                                                                                   \
    X(kTextDone235, 235)                                                                                     \
    X(kTextUnknown, 236)                                                                                     \
    X(kTextTheAddressCouldNotBe, 237)                                                                        \
    X(kTextColours, 238)                                                                                     \
    X(kTextCompletion, 239)                                                                                  \
    X(kTextTheCategoryCouldNotBe, 240)                                                                       \
    X(kTextTheCategoryCouldNotBe241, 241)                                                                    \
    X(kTextTheSelectedCategoryIsNo, 242)                                                                     \
    X(kTextDownloadsAreStillRunningDo, 243)                                                                  \
    X(kTextTheListOfAddressesWas, 244)                                                                       \
    X(kTextConnection, 245)                                                                                  \
    X(kTextExport, 246)                                                                                      \
    X(kTextNewAccount, 247)                                                                                  \
    X(kTextEditAccount, 248)                                                                                 \
    X(kTextLiveStreamCannotBeResumed, 249)                                                                   \
    X(kTextDoYouWantToDelete, 252)                                                                           \
    X(kTextDeleteCategory, 253)                                                                              \
    X(kTextQueued255, 255)                                                                                   \
    X(kTextFailed256, 256)                                                                                   \
    X(kTextStopped257, 257)                                                                                  \
    X(kTextNotStarted258, 258)                                                                               \
    X(kTextFinished, 259)                                                                                    \
    X(kTextLast24Hours, 260)                                                                                 \
    X(kTextLast7Days, 261)                                                                                   \
    X(kTextLast30Days, 262)                                                                                  \
    X(kTextDoYouWantToSet, 263)                                                                              \
    X(kTextChooseAURLListFile, 264)                                                                          \
    X(kTextNotAllOfTheList, 265)                                                                             \
    X(kTextNone, 266)                                                                                        \
    X(kTextYouHaveTheNewestVersion, 267)                                                                     \
    X(kTextTheUpdateServerCouldNot, 268)                                                                     \
    X(kTextPleaseEnterAnAddressThat, 269)                                                                    \
    X(kTextCannotConnect, 270)                                                                               \
    X(kTextNotFound, 271)                                                                                    \
    X(kTextLoginCancelled, 272)                                                                              \
    X(kTextProxyNotReachable, 273)                                                                           \
    X(kTextProxyLoginRefused, 274)                                                                           \
    X(kTextDoYouWantToRemove, 275)                                                                           \
    X(kTextDiskFull, 276)                                                                                    \
    X(kTextLiveStreamOneConnectionOnly, 278)                                                                 \
    X(kTextCannotBeResumed, 279)                                                                             \
    X(kTextCustom, 280)                                                                                      \
    X(kTextQuarnDownloadManagerDefault, 281)                                                                 \
    X(kTextPasswords, 282)                                                                                   \
    X(kTextSans, 283)                                                                                        \
    X(kTextGeneral284, 284)                                                                                  \
    X(kTextProxy, 285)                                                                                       \
    X(kTextNoProxyIsSetIn, 286)                                                                              \
    X(kTextSounds, 287)                                                                                      \
    X(kTextNone288, 288)                                                                                     \
    X(kTextQuarnDownloadManager, 289)                                                                        \
    X(kTextPleaseEnterAnAddress, 290)                                                                        \
    X(kTextThisAddressIsAlreadyIn, 291)                                                                      \
    X(kTextVideoMp4, 294)                                                                                    \
    X(kTextTheDownloadCouldNotBe, 295)                                                                       \
    X(kTextWeb, 298)                                                                                         \
    X(kTextVideo299, 299)                                                                                    \
    X(kTextSearchTheWeb, 306)                                                                                \
    X(kTextSearchForVideos, 307)                                                                             \
    X(kTextHttpsWwwQuarnsoftComUpdate, 320)                                                                  \
    X(kTextHttpsWwwQuarnsoftComFaq, 322)                                                                     \
    X(kTextHttpsWwwQuarnsoftComForum, 323)                                                                   \
    X(kTextScheduled, 324)                                                                                   \
    X(kTextScheduled325, 325)                                                                                \
    X(kTextScheduler326, 326)                                                                                \
    X(kTextHttpsWwwQuarnsoftComHelp, 328)                                                                    \
    X(kTextHttpsWwwQuarnsoftComSupport, 333)                                                                 \
    X(kTextTime, 334)                                                                                        \
    X(kTextScheduledStart, 335)                                                                              \
    X(kTextScheduledStartOff, 336)                                                                           \
    X(kTextScheduledStartNoneAhead, 337)                                                                     \
    X(kTextScheduledStop, 338)                                                                               \
    X(kTextScheduledStopOff, 339)                                                                            \
    X(kTextScheduledStopNoneAhead, 340)                                                                      \
    X(kTextTheFolderDoesNotExist341, 341)                                                                    \
    X(kTextTheFolderCouldNotBe342, 342)                                                                      \
    X(kTextCategories351, 351)                                                                               \
    X(kTextSearchForVideos353, 353)                                                                          \
    X(kTextTheQuality, 421)                                                                                  \
    X(kTextIsNotOfferedForThis, 422)                                                                         \
    X(kTextAnotherCategoryAlreadyHasThis, 450)                                                               \
    X(kTextTheFileType, 451)                                                                                 \
    X(kTextAlreadyBelongsToTheCategory, 452)                                                                 \
    X(kTextAFileTypeCanBelong, 453)                                                                          \
    X(kTextTheCategoryCouldNotBe454, 454)                                                                    \
    X(kTextTheCategoryCouldNotBe455, 455)                                                                    \
    X(kTextTheSelectedCategoryCouldNot, 456)                                                                 \
    X(kTextPleaseChooseTheProgramOf, 457)                                                                    \
    X(kTextSeconds, 462)                                                                                     \
    X(kTextAllFiles, 463)                                                                                    \
    X(kTextArchives, 464)                                                                                    \
    X(kTextMozilla14DebianLinux, 465)                                                                        \
    X(kTextNetscape6WindowsNT4, 466)                                                                         \
    X(kTextNetscape405Windows98, 467)                                                                        \
    X(kTextNetscape304Windows98, 468)                                                                        \
    X(kTextInternetExplorer80Windows, 469)                                                                   \
    X(kTextInternetExplorer70Windows, 470)                                                                   \
    X(kTextInternetExplorer60Windows, 471)                                                                   \
    X(kTextInternetExplorer50Windows, 472)                                                                   \
    X(kTextInternetExplorer401Windows, 473)                                                                  \
    X(kTextInternetExplorer302Windows, 474)                                                                  \
    X(kTextReadWhatIsNewIn, 482)                                                                             \
    X(kTextDownloadComplete, 483)                                                                            \
    X(kTextSize484, 484)                                                                                     \
    X(kTextTimeTaken, 485)                                                                                   \
    X(kTextAverageSpeed, 486)                                                                                \
    X(kTextUSERUserSite, 487)                                                                                \
    X(kTextSITESite, 488)                                                                                    \
    X(kTextOPENSite, 489)                                                                                    \
    X(kTextDownloads, 490)                                                                                   \
    X(kTextPrograms491, 491)                                                                                 \
    X(kTextMusic492, 492)                                                                                    \
    X(kTextVideo493, 493)                                                                                    \
    X(kTextPictures494, 494)                                                                                 \
    X(kTextSounds495, 495)                                                                                   \
    X(kTextDownloadCompleteWav, 496)                                                                         \
    X(kTextDownloadFailedWav, 497)                                                                           \
    X(kTextDownloadStartedWav, 498)                                                                          \
    X(kTextDownloadAddedWav, 499)                                                                            \
    X(kTextYHMS, 500)                                                                                        \
    X(kTextANewVersionIsAvailable, 501)                                                                      \
    X(kTextDownload, 504)                                                                                    \
    X(kTextBestQualityAvailable, 507)                                                                        \
    X(kTextHttpsWwwQuarnsoftComDownload, 562)                                                                \
    X(kTextQuarnDownloadManagerBrowser, 601)                                                                 \
    X(kTextAddressToDownload, 3036)                                                                          \
    X(kTextId36201, 36201)                                                                                   \
    X(kTextEnglish, 36207)                                                                                   \
    X(kTextFranAis, 36210)                                                                                   \
    X(kTextDeutsch, 36211)                                                                                   \
    X(kTextId36216, 36216)                                                                                   \
    X(kTextPortuguSBrasil, 36223)                                                                            \
    X(kTextFolderOfTheCategory, 36232)                                                                       \
    X(kTextId36233, 36233)                                                                                   \
    X(kTextFileTypesOfTheCategory, 36234)                                                                    \
    X(kTextId36235, 36235)                                                                                   \
    X(kTextHttpsWwwQuarnsoftComNews, 36321)                                                                  \
    X(kTextHttpsWwwQuarnsoftComTutorials, 36322)                                                             \
    X(kTextHttpsWwwQuarnsoftComContact, 36323)                                                               \
    X(kTextClose, 36441)                                                                                     \
    X(kTextMaximize, 36442)                                                                                  \
    X(kTextRestoreDown, 36443)                                                                               \
    X(kTextMinimize, 36444)                                                                                  \
    X(kTextBack, 36445)                                                                                      \
    X(kTextForward, 36446)                                                                                   \
    X(kTextRefresh, 36447)                                                                                   \
    X(kTextHome, 36448)                                                                                      \
    X(kTextQUARN123, 36449)                                                                                  \
    X(kTextDOWNLOAD, 36450)                                                                                  \
    X(kTextVideoDetected, 36451)                                                                             \
    X(kTextSoftware, 36452)                                                                                  \
    X(kTextVideo36453, 36453)                                                                                \
    X(kTextMusic36454, 36454)                                                                                \
    X(kTextQuarn, 36455)                                                                                     \
    X(kTextSearch, 36456)                                                                                    \
    X(kTextRestore, 36457)                                                                                   \
    X(kTextMove, 36458)                                                                                      \
    X(kTextSize36459, 36459)                                                                                 \
    X(kTextMinimize36460, 36460)                                                                             \
    X(kTextMaximize36461, 36461)                                                                             \
    X(kTextClose36462, 36462)                                                                                \
    X(kTextScriptError, 36480)                                                                               \
    X(kTextActiveXDenied, 36481)                                                                             \
    X(kTextPleaseChooseADownloadFolder, 36490)

namespace text_ids {
// Turns one pair of the list into one constant: X(kTextBandwidth, 129) becomes "inline constexpr
// unsigned int kTextBandwidth = 129;". The semicolon belongs to this macro because the list puts
// nothing between its entries. With inline, all source files that include the header share one
// constant. A name used twice in the list does not compile, which is why texts with the same
// wording carry their number in the name, as in kTextCompleted, kTextCompleted155 and
// kTextCompleted211. A number used twice under different names does compile, so that has to be
// watched when adding an entry.
#define QUARN_TEXT_ID(name, id) inline constexpr unsigned int name = id;
// The list calls whatever macro it is given once per entry, so the helper must be defined at this
// point, not where the list itself stands. It is undefined right afterwards because the second
// expansion below defines the same name with another body, which the preprocessor would not accept
// while the first one is still in force.
QUARN_TEXT_IDS(QUARN_TEXT_ID)
#undef QUARN_TEXT_ID
} // namespace text_ids

namespace resource_ids {

// The second expansion keeps only the name of each pair, followed by a comma: X(kTextBandwidth,
// 129) becomes "text_ids::kTextBandwidth,". The number is taken from the constant, so the array
// and the constants cannot disagree. The comma after the last entry is allowed in an initializer,
// and the compiler counts the elements, so no size has to be adjusted when the list grows. The
// elements stand in list order and start with 100, 128, 129. The numbers have gaps, so a position
// in the array is not an id: code that looks for an id has to search the values.
inline constexpr unsigned int kStrings[] = {
#define QUARN_TEXT_ID(name, id) text_ids::name,
    QUARN_TEXT_IDS(QUARN_TEXT_ID)
#undef QUARN_TEXT_ID
};

// Menus ([Menu <id>]).
inline constexpr unsigned int kMenus[] = {
    128, 131, 152, 153, 168, 502, 601, 609, 610, 611, 612,   613,
    614, 615, 616, 617, 618, 621, 622, 623, 626, 637, 36302,
};

// Icons ([Icons]).
inline constexpr unsigned int kIcons[] = {
    128, 153, 155, 156, 157, 158, 159, 160, 165, 208, 209, 210, 211, 212, 213, 229,
    230, 231, 294, 296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 308,
    309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319, 348, 360, 361, 362, 506,
};

// Bitmaps and animations ([Bitmaps]).
inline constexpr unsigned int kBitmaps[] = {
    166, 167, 188, 200, 346, 517, 634, 635, 636,
};

// Toolbars ([Toolbar <id>]): a command and a picture per button.
inline constexpr unsigned int kToolbars[] = {
    128, 200, 604, 608, 624, 627, 628, 629, 630, 631, 632, 633, 634,
};

// Dialogs ([Dialog <id>]): the texts of their controls.
inline constexpr unsigned int kDialogs[] = {
    137, 138, 148, 150, 151, 152, 153, 169, 176, 180, 182,
    183, 184, 185, 186, 203, 204, 315, 318, 347, 505, 520,
};

// Accelerator tables ([Accelerators <id>]): a command and its keys per line.
inline constexpr unsigned int kAccelerators[] = {
    601,
};

} // namespace resource_ids

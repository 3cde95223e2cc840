#pragma once

// Every resource id that the program asks the language files for. The files in
// translations/ and the code share these numbers; the completeness test checks
// that each language file holds every one of them, so an id added here without
// its texts fails the build's tests with that id.

namespace resource_ids {

// Texts ([Strings]).
inline constexpr unsigned int kStrings[] = {
    100,   128,   129,   130,   131,   132,   134,   136,   137,   138,   139,   140,   141,   142,   143,
    145,   151,   152,   153,   154,   155,   156,   157,   158,   159,   162,   166,   167,   168,   169,
    170,   171,   172,   173,   174,   177,   178,   179,   180,   181,   182,   183,   184,   185,   186,
    187,   188,   189,   190,   198,   199,   201,   202,   203,   204,   205,   206,   207,   208,   209,
    210,   211,   212,   213,   214,   215,   216,   217,   218,   219,   220,   221,   222,   223,   224,
    225,   226,   227,   228,   229,   230,   231,   232,   233,   234,   235,   236,   237,   238,   239,
    240,   241,   242,   243,   244,   245,   246,   247,   248,   249,   252,   253,   255,   256,   257,
    258,   259,   260,   261,   262,   263,   264,   266,   267,   268,   269,   270,   271,   272,   273,
    274,   275,   276,   278,   279,   280,   281,   282,   283,   284,   285,   286,   287,   288,   289,
    290,   291,   294,   295,   298,   299,   306,   307,   320,   322,   323,   324,   325,   326,   328,
    333,   334,   335,   336,   337,   338,   339,   340,   341,   342,   351,   353,   421,   422,   450,
    451,   452,   453,   454,   455,   456,   457,   462,   463,   464,   465,   466,   467,   468,   469,
    470,   471,   472,   473,   474,   482,   483,   484,   485,   486,   487,   488,   489,   490,   491,
    492,   493,   494,   495,   496,   497,   498,   499,   500,   501,   504,   507,   562,   601,   36201,
    36207, 36210, 36211, 36216, 36223, 36232, 36233, 36234, 36235, 36321, 36322, 36323, 36441, 36442, 36443,
    36444, 36445, 36446, 36447, 36448, 36449, 36450, 36451, 36452, 36453, 36454, 36455, 36456, 36457, 36458,
    36459, 36460, 36461, 36462, 36480, 36481, 3036,  36490,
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

/*
 * Builds, lays out, draws and hit-tests the caption's controls, which are plain objects in lists
 * owned by one shared bar. A control's id is also its index in the list, so the methods can look
 * it up directly. CreateControls comes first; Layout then gives the rectangles that Draw and
 * HitTest work with. Colours and pictures come from the skin manager, or from built-in ones when
 * none is set. Changes are announced through captionChanged, with true for new contents and false
 * for a new skin.
 */
#include "app/caption/QNCaptionBar.h"
#include "util/CommandIds.h"

#include "app/caption/CaptionControl.h"
#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionSearch.h"
#include "app/caption/QNComboboxAdvancedButton.h"
#include "app/caption/QNIconButton.h"
#include "app/caption/QNImageButton.h"
#include "app/caption/QNMenuButton.h"
#include "app/caption/QNNumberButton.h"
#include "app/caption/QNSeparatorButton.h"
#include "app/caption/QNSwitchModeButton.h"
#include "app/skin/DefaultSkinImages.h"
#include "core/UserMessages.h"
#include "dialogs/common/DialogResources.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"

#include <array>

namespace {

// Null until the first GetInstance and again after DestroyInstance, so a later GetInstance starts
// with a new bar that has no controls.
CQNCaptionBar *g_instance = nullptr;

// Texts of the caption's own labels (language strings).
enum : unsigned int {
    IDS_CAPTION_BACK = 36445,
    IDS_CAPTION_FORWARD = 36446,
    IDS_CAPTION_REFRESH = 36447,
    IDS_CAPTION_HOME = 36448,
    IDS_CAPTION_BROWSER_SIDE = 36449,
    IDS_CAPTION_DOWNLOAD_SIDE = 36450,
    IDS_CAPTION_VIDEO_DETECTED = 36451,
    IDS_CAPTION_SOFTWARE = 36452,
    IDS_CAPTION_VIDEO = 36453,
    IDS_CAPTION_MUSIC = 36454,
    IDS_CAPTION_LOGO = 36455,
    IDS_CAPTION_SEARCH = 36456,
    IDS_CAPTION_CLOSE = 36441,
    IDS_CAPTION_MAXIMIZE = 36442,
    IDS_CAPTION_RESTORE = 36443,
    IDS_CAPTION_MINIMIZE = 36444,
};

// The label text of each control that has one of its own.
constexpr std::pair<int, unsigned int> kLabelTexts[] = {
    {CAPTION_CLOSE, IDS_CAPTION_CLOSE},
    {CAPTION_MAXIMIZE, IDS_CAPTION_MAXIMIZE},
    {CAPTION_RESTORE, IDS_CAPTION_RESTORE},
    {CAPTION_MINIMIZE, IDS_CAPTION_MINIMIZE},
    {CAPTION_BACK, IDS_CAPTION_BACK},
    {CAPTION_FORWARD, IDS_CAPTION_FORWARD},
    {CAPTION_REFRESH, IDS_CAPTION_REFRESH},
    {CAPTION_HOME, IDS_CAPTION_HOME},
    {CAPTION_BROWSER_SIDE, IDS_CAPTION_BROWSER_SIDE},
    {CAPTION_DOWNLOAD_SIDE, IDS_CAPTION_DOWNLOAD_SIDE},
    {CAPTION_VIDEO_DETECTED, IDS_CAPTION_VIDEO_DETECTED},
    {CAPTION_SOFTWARE, IDS_CAPTION_SOFTWARE},
    {CAPTION_VIDEO, IDS_CAPTION_VIDEO},
    {CAPTION_MUSIC, IDS_CAPTION_MUSIC},
    {CAPTION_LOGO, IDS_CAPTION_LOGO},
    {CAPTION_SEARCH, IDS_CAPTION_SEARCH},
};
// The controls that size themselves to their labels.
constexpr int kMeasured[] = {CAPTION_BROWSER_SIDE, CAPTION_DOWNLOAD_SIDE, CAPTION_VIDEO_DETECTED,
                             CAPTION_SOFTWARE,     CAPTION_VIDEO,         CAPTION_MUSIC,
                             CAPTION_SEARCH_TYPE};

constexpr unsigned int kSearchTypeLabels[2] = {298, 299};
constexpr unsigned int kSearchPlaceholders[2] = {306, 307};
constexpr int kBrowserMenus = 609; // 609 to 613; the download window's are 614 to 618
constexpr int kDownloadMenus = 614;
constexpr int kVideoDetectedMenu = 626;
// A base like the two menu ids above: CreateControls adds 0 to 2 to it, and the same offset to the
// control id and the picture slot, so all three sequences must stay consecutive and in the same
// order.
constexpr int kCategoryMenus = 621; // Software, Video, Music
constexpr int kSearchTypeMenu = command_ids::kSearchTypeMenu;

// The built-in Black pictures, for a bar without a skin manager.
const SKIN_IMAGE &BuiltInImage(int slot)
{
    // Drawn once, at first use, and kept until the program ends, so references to the pictures
    // stay valid. The slot must be in range; SkinImage sees to that.
    static const std::array<SKIN_IMAGE, kSkinImageCount> images = [] {
        std::array<SKIN_IMAGE, kSkinImageCount> made;
        for (int i = 0; i < kSkinImageCount; ++i) {
            made[i].bitmap = Premultiply(CDefaultSkinImages::Draw(i, 0));
            // The width stored here is that of the whole strip, not of one frame.
            made[i].nWidth = made[i].bitmap.width();
            made[i].nHeight = made[i].bitmap.height();
            made[i].nFrameCount = SkinImageFile(i).frameCount;
        }
        return made;
    }();
    return images[slot];
}

// Takes the text of the first popup in the menu and skips items of other kinds; a menu without a
// popup gives an empty label.
QString MenuLabel(unsigned int menuId)
{
    for (const LANGUAGE_MENU_ITEM &item : dialog_resources::Menu(menuId)) {
        if (item.kind == LANGUAGE_MENU_ITEM::Popup)
            return item.strText;
    }
    return {};
}

// The sizes of an image slot as a control takes them at creation.
struct SLOT_SIZE
{
    int frameWidth, height;
};
// A strip 80 pixels wide with 4 frames gives a frame width of 20. A frame count of 0 gives width 0
// instead of a division by zero.
SLOT_SIZE SlotSize(const SKIN_IMAGE &image)
{
    return {image.nFrameCount ? image.nWidth / image.nFrameCount : 0, image.nHeight};
}

} // namespace

CQNCaptionBar *CQNCaptionBar::GetInstance()
{
    if (!g_instance)
        g_instance = new CQNCaptionBar;
    return g_instance;
}

void CQNCaptionBar::DestroyInstance()
{
    // The bar takes its controls with it, so pointers from GetInstance and GetControl must not be
    // used afterwards.
    delete g_instance;
    g_instance = nullptr;
}

// The lists delete their controls here, which needs the complete control type included above.
CQNCaptionBar::~CQNCaptionBar() = default;

QColor CQNCaptionBar::SkinColor(int index) const
{
    if (m_skin)
        return m_skin->GetQColor(index);
    // The built-in colours are a plain table, so the index is checked here; with a skin manager it
    // is passed on as it is.
    if (index < 0 || index >= kSkinColorCount)
        return ColorFromRef(CSkinManager::kOutOfRangeColor);
    return ColorFromRef(BuiltInSkinColors(0)[index]);
}

const SKIN_IMAGE &CQNCaptionBar::SkinImage(int slot) const
{
    if (m_skin)
        return m_skin->GetImage(slot);
    // A slot out of range falls back to slot 0, so there is a picture for the reference to name.
    return BuiltInImage(slot >= 0 && slot < kSkinImageCount ? slot : 0);
}

QIcon CQNCaptionBar::SkinIcon() const
{
    return m_skin ? m_skin->GetIcon() : QIcon();
}

void CQNCaptionBar::SetSkinManager(const CSkinManager *skin)
{
    // The bar does not delete the manager, which must live as long as it is set here. Controls
    // that exist already keep their pictures until ApplySkinImages runs.
    m_skin = skin;
}

void CQNCaptionBar::CreateControls(ICaptionOwner *owner, int list)
{
    // A list that already has controls is left alone, so a second call changes neither owner nor
    // pictures; DestroyControls has to come first.
    if (!ValidList(list) || !m_lists[list].empty())
        return;
    auto &controls = m_lists[list];
    const bool browser = list == kBrowserList;
    auto image = [this](int slot) -> const SKIN_IMAGE & { return SkinImage(slot); };
    auto setImage = [](CQNCaptionControl &c, const SKIN_IMAGE &i) {
        c.SetImage(i.bitmap, i.nWidth, i.nHeight, i.nFrameCount);
    };
    auto imageButton = [&](int id, int slot, uint32_t message, bool enabled) {
        auto button = std::make_unique<CQNImageButton>();
        const SLOT_SIZE size = SlotSize(image(slot));
        // The button is 4 pixels wider and higher than its frame: a 20 by 20 frame makes a 24 by
        // 24 button.
        button->Init(owner, QString(), size.frameWidth + 4, size.height + 4, id, -1, true, enabled);
        setImage(*button, image(slot));
        button->SetMessage(message);
        return button;
    };
    // These buttons start at 0 by 0 because ReloadTexts measures them at the end. A slot of -1
    // means no main picture; the dropdown arrow is set either way.
    auto combobox = [&](auto button, int id, int slot, int menuId) {
        button->Init(owner, QString(), 0, 0, id, menuId);
        if (slot >= 0)
            setImage(*button, image(slot));
        const SKIN_IMAGE &arrow = image(SKIN_DROPDOWN);
        button->SetDropdownImage(arrow.bitmap, arrow.nWidth, arrow.nHeight);
        return button;
    };

    // The order of the push_back calls from here on fixes each control's index, which must equal
    // its id. Later methods compare only the number of controls, so a control added or moved here
    // needs the same change in the ids.
    auto icon = std::make_unique<CQNIconButton>();
    icon->Init(owner, QString(), 20, 20, CAPTION_ICON, -1);
    icon->SetImage(QImage(), 16, 16, 1);
    icon->SetIcon(SkinIcon());
    controls.push_back(std::move(icon));
    controls.push_back(imageButton(CAPTION_CLOSE, SKIN_CLOSE, 0, true));
    controls.push_back(imageButton(CAPTION_MAXIMIZE, SKIN_MAX, 0, true));
    controls.push_back(imageButton(CAPTION_RESTORE, SKIN_RESTORE, 0, true));
    controls.push_back(imageButton(CAPTION_MINIMIZE, SKIN_MIN, 0, true));
    for (int i = 0; i < 5; ++i) {
        auto menu = std::make_unique<CQNMenuButton>();
        const int menuId = (browser ? kBrowserMenus : kDownloadMenus) + i;
        menu->Init(owner, QString(), 0, 0, CAPTION_MENU_FIRST + i, menuId);
        controls.push_back(std::move(menu));
    }
    // The download window gets the navigation buttons too, so that ids and indexes agree in both
    // lists, but there they are disabled.
    controls.push_back(imageButton(CAPTION_BACK, SKIN_BACK, UM_NAV_BACK, browser));
    controls.push_back(imageButton(CAPTION_FORWARD, SKIN_FORWARD, UM_NAV_FORWARD, browser));
    controls.push_back(imageButton(CAPTION_REFRESH, SKIN_REFRESH, UM_NAV_REFRESH, browser));
    controls.push_back(imageButton(CAPTION_HOME, SKIN_HOME, UM_NAV_HOME, browser));
    for (int id : {CAPTION_BROWSER_SIDE, CAPTION_DOWNLOAD_SIDE}) {
        auto side = std::make_unique<CQNSwitchModeButton>();
        side->Init(owner, QString(), 0, 0, id, -1);
        // Comparing the two bools presses one side only: the browser side in the browser list, the
        // download side in the other.
        side->SetPressed(browser == (id == CAPTION_BROWSER_SIDE));
        controls.push_back(std::move(side));
    }
    auto counter = std::make_unique<CQNNumberButton>();
    const SLOT_SIZE countSize = SlotSize(image(SKIN_DOWNLOADING_COUNT));
    // Unlike the buttons made by imageButton, the counter is exactly as large as its frame.
    counter->Init(owner, QString(), countSize.frameWidth, countSize.height, CAPTION_COUNTER, -1);
    setImage(*counter, image(SKIN_DOWNLOADING_COUNT));
    counter->SetMessage(UM_COUNT_CLICKED);
    controls.push_back(std::move(counter));
    controls.push_back(combobox(std::make_unique<CQNComboboxAdvancedButton>(), CAPTION_VIDEO_DETECTED,
                                SKIN_VIDEO_DETECTED, kVideoDetectedMenu));
    auto separator = [&](int id) {
        auto line = std::make_unique<CQNSeparatorButton>();
        line->Init(owner, QString(), 2, 24, id, -1);
        return line;
    };
    controls.push_back(separator(CAPTION_SEPARATOR_1));
    for (int i = 0; i < 3; ++i) {
        controls.push_back(combobox(std::make_unique<CQNComboboxButton>(), CAPTION_SOFTWARE + i,
                                    SKIN_SOFTWARE + i, kCategoryMenus + i));
    }
    controls.push_back(separator(CAPTION_SEPARATOR_2));
    auto logo = std::make_unique<CQNImageButton>();
    const SLOT_SIZE logoSize = SlotSize(image(SKIN_LOGO));
    logo->Init(owner, QString(), logoSize.frameWidth, logoSize.height, CAPTION_LOGO, -1);
    setImage(*logo, image(SKIN_LOGO));
    logo->SetMessage(UM_OPEN_VENDOR_SITE);
    logo->ShowLabel(true);
    controls.push_back(std::move(logo));
    auto box = std::make_unique<CQNCaptionSearch>();
    // This width is only a start: Layout replaces it with the one it computes and keeps the height
    // of 28.
    box->Init(owner, QString(), kSearchBoxWidth, 28, CAPTION_SEARCH_BOX, -1);
    setImage(*box, image(SKIN_SEARCH_DROPDOWN));
    controls.push_back(std::move(box));
    const SLOT_SIZE searchSize = SlotSize(image(SKIN_SEARCH));
    auto search = std::make_unique<CQNImageButton>();
    search->Init(owner, QString(), searchSize.frameWidth, searchSize.height, CAPTION_SEARCH, -1);
    setImage(*search, image(SKIN_SEARCH));
    search->SetMessage(UM_CAPTION_SEARCH);
    controls.push_back(std::move(search));
    auto type = combobox(std::make_unique<CQNComboboxButton>(), CAPTION_SEARCH_TYPE, -1, kSearchTypeMenu);
    // No picture of its own: as tall as the navigation buttons, framed like the arrow.
    type->SetImage(QImage(), 0, image(SKIN_BACK).nHeight, image(SKIN_DROPDOWN).nFrameCount);
    controls.push_back(std::move(type));
    // This must come last, because ReloadTexts does nothing until the list has its full number of
    // controls.
    ReloadTexts(list);
}

void CQNCaptionBar::ReloadTexts(int list)
{
    if (!ValidList(list) || m_lists[list].size() != kCaptionControlCount)
        return;
    auto &controls = m_lists[list];
    for (const auto &[id, text] : kLabelTexts)
        controls[id]->SetText(CLanguageText::Load(text));
    controls[CAPTION_SEARCH_TYPE]->SetText(GetSearchTypeLabel());
    for (int id = CAPTION_MENU_FIRST; id <= CAPTION_MENU_LAST; ++id) {
        // A menu button's label comes from its language menu, not from the table above. The text
        // is set before Measure, which sizes the button to it.
        controls[id]->SetText(MenuLabel(static_cast<unsigned int>(controls[id]->GetMenuId())));
        controls[id]->Measure();
    }
    for (int id : kMeasured)
        controls[id]->Measure();
    // The logo grows by its label from the size of its picture.
    CQNCaptionControl &logo = *controls[CAPTION_LOGO];
    // Going back to the bare picture size keeps the logo from growing by another label width each
    // time the texts are loaded.
    logo.SetSize(logo.GetFrameWidth(), logo.GetImageHeight());
    logo.Measure();
}

void CQNCaptionBar::DestroyControls(int list)
{
    // Pointers to the list's controls are invalid after this; CreateControls can then fill the
    // list again.
    if (ValidList(list))
        m_lists[list].clear();
}

CQNCaptionControl *CQNCaptionBar::GetControl(int list, int id) const
{
    // Null when the list or id fails its check or the list is incomplete, so the mouse and search
    // methods need to test only the pointer. The list keeps ownership of the control.
    if (!ValidList(list) || !ValidId(id) || m_lists[list].size() != kCaptionControlCount)
        return nullptr;
    return m_lists[list][static_cast<size_t>(id)].get();
}

void CQNCaptionBar::MeasureForLayout(int list)
{
    // Neither list nor size is checked here, as Layout has done both. SetSearchType changes its
    // label without measuring, so the new width is picked up at this point.
    m_lists[list][CAPTION_VIDEO_DETECTED]->Measure();
    m_lists[list][CAPTION_SEARCH_TYPE]->Measure();
}

void CQNCaptionBar::Layout(const QRect &caption, int list, bool bMaximized, int nWindowWidth)
{
    if (!ValidList(list) || m_lists[list].size() != kCaptionControlCount)
        return;
    auto &controls = m_lists[list];
    // Measuring comes before the sizes are collected, or the layout would work with outdated
    // widths.
    MeasureForLayout(list);
    CAPTION_LAYOUT_INPUT in;
    for (int id = 0; id < kCaptionControlCount; ++id) {
        in.sizes[id] = QSize(controls[id]->GetWidth(), controls[id]->GetHeight());
        in.compactSizes[id] = controls[id]->CompactSize();
    }
    // If the control at this index were not a search box, the layout input would keep its own
    // default minimum width.
    if (const auto *box = dynamic_cast<const CQNCaptionSearch *>(controls[CAPTION_SEARCH_BOX].get()))
        in.nSearchMinWidth = box->LeastWidth();
    in.caption = caption;
    in.nWindowWidth = nWindowWidth;
    in.bMaximized = bMaximized;
    in.nRunningCount = m_runningCount;
    const CAPTION_LAYOUT out = LayoutCaption(in);
    // The width is set before the loop below, because the base SetPosition builds the rectangle
    // from the size the control holds at that moment.
    controls[CAPTION_SEARCH_BOX]->SetSize(out.nSearchWidth, controls[CAPTION_SEARCH_BOX]->GetHeight());
    // Rebuilt at each layout in id order, so entry i belongs to menu button CAPTION_MENU_FIRST +
    // i, whether that button is visible or not.
    m_menuRects.clear();
    for (int id = 0; id < kCaptionControlCount; ++id) {
        // SetCompact goes before SetPosition, which reads the flag to choose the size. Only the
        // corner of the computed rectangle is passed on; the size comes from the control. Hidden
        // controls are placed as well, and HitTest leaves them out.
        controls[id]->SetCompact(out.compact[id]);
        controls[id]->SetPosition(out.rects[id].topLeft());
        controls[id]->SetVisible(out.visible[id]);
        if (id >= CAPTION_MENU_FIRST && id <= CAPTION_MENU_LAST)
            m_menuRects.append(controls[id]->GetRect());
    }
}

void CQNCaptionBar::Draw(int list, QPainter &painter, const QRect &clip)
{
    if (!ValidList(list))
        return;
    // The visible flag is not tested here; hidden controls are called too, so looking at it is
    // left to their own Draw.
    for (const auto &control : m_lists[list])
        control->Draw(painter, clip);
}

int CQNCaptionBar::HitTest(int list, const QPoint &point, QRect *rect) const
{
    if (!ValidList(list))
        return -1;
    for (const auto &control : m_lists[list]) {
        // The full rectangle the layout gave, also for the search box.
        if (control->IsVisible() && control->GetFullRect().contains(point)) {
            // The caller gets GetRect, which a control may override, so it can differ from the
            // rectangle tested above. The first match in list order ends the search, and a miss
            // leaves the caller's rectangle unchanged.
            if (rect)
                *rect = control->GetRect();
            return control->GetCommandId();
        }
    }
    return -1;
}

void CQNCaptionBar::MouseHover(int list, int id, const QPoint &point)
{
    if (CQNCaptionControl *control = GetControl(list, id))
        control->OnMouseHover(point);
}

void CQNCaptionBar::MouseLeave(int list, int id)
{
    if (CQNCaptionControl *control = GetControl(list, id))
        control->OnMouseLeave();
}

void CQNCaptionBar::MouseDown(int list, int id, const QPoint &point)
{
    if (CQNCaptionControl *control = GetControl(list, id))
        control->OnLButtonDown(point);
}

// Covers the lists of both windows. ResetState asks for no repaint, so that is left to the caller.
void CQNCaptionBar::ResetStates()
{
    for (auto &controls : m_lists) {
        for (auto &control : controls)
            control->ResetState();
    }
}

void CQNCaptionBar::SetSearchWindow(int list, CQNCaptionSearchWnd *popup)
{
    // A dynamic_cast of a null pointer gives null, so a list without controls needs no test of its
    // own.
    if (auto *box = dynamic_cast<CQNCaptionSearch *>(GetControl(list, CAPTION_SEARCH_BOX)))
        box->SetSearchWindow(popup);
}

QRect CQNCaptionBar::GetSearchRect(int list) const
{
    const CQNCaptionControl *box = GetControl(list, CAPTION_SEARCH_BOX);
    return box ? box->GetRect() : QRect();
}

void CQNCaptionBar::SetSearchType(int type)
{
    m_searchType = type;
    // The search type is shared, so the label changes in each list that is built. The new width
    // takes effect at the next Layout.
    for (auto &controls : m_lists) {
        if (controls.size() == kCaptionControlCount)
            controls[CAPTION_SEARCH_TYPE]->SetText(GetSearchTypeLabel());
    }
    // Sent even when the type is the same as before, unlike in SetRunningCount.
    emit captionChanged(true);
}

QString CQNCaptionBar::GetSearchTypeLabel() const
{
    // The type serves as an index into a table of two, so other values give an empty text instead
    // of reading past its end. GetSearchPlaceholder does the same.
    return m_searchType == 0 || m_searchType == 1 ? CLanguageText::Load(kSearchTypeLabels[m_searchType])
                                                  : QString();
}

QString CQNCaptionBar::GetSearchPlaceholder() const
{
    return m_searchType == 0 || m_searchType == 1 ? CLanguageText::Load(kSearchPlaceholders[m_searchType])
                                                  : QString();
}

void CQNCaptionBar::SetRunningCount(int count)
{
    // Reporting the same count again costs no captionChanged. A new count reaches the controls'
    // positions through the next Layout.
    if (count == m_runningCount)
        return;
    m_runningCount = count;
    emit captionChanged(true);
}

void CQNCaptionBar::SetVideoSource(std::function<int(std::vector<VIDEO_PARSE_RESULT> &)> take,
                                   std::function<void()> clear)
{
    // Either function may be empty: without the first an update leaves no videos, and without the
    // second ClearDetectedVideos only updates.
    m_takeVideos = std::move(take);
    m_clearVideos = std::move(clear);
}

void CQNCaptionBar::UpdateDetectedVideos()
{
    // The source fills a local vector, so while it runs the bar's own list is empty rather than
    // half filled. The number it returns is not used.
    m_detectedVideos.clear();
    std::vector<VIDEO_PARSE_RESULT> results;
    if (m_takeVideos)
        m_takeVideos(results);
    m_detectedVideos = std::move(results);
    emit captionChanged(true);
}

void CQNCaptionBar::ClearDetectedVideos()
{
    // The source is cleared first, so that the update reads what it holds afterwards; the other
    // way round the old videos would stay in the bar.
    if (m_clearVideos)
        m_clearVideos();
    UpdateDetectedVideos();
}

QString CQNCaptionBar::VideoMenuText(const VIDEO_PARSE_RESULT &video)
{
    // A video without a file name is listed by its address.
    return video.strFileName.isEmpty() ? video.strVideoURL : video.strFileName;
}

void CQNCaptionBar::ApplySkinImages()
{
    // These pairs repeat the slots that CreateControls uses, so a control that gets another slot
    // there needs the same change here.
    static constexpr std::pair<int, int> kMainImages[] = {
        {CAPTION_CLOSE, SKIN_CLOSE},
        {CAPTION_MAXIMIZE, SKIN_MAX},
        {CAPTION_RESTORE, SKIN_RESTORE},
        {CAPTION_MINIMIZE, SKIN_MIN},
        {CAPTION_BACK, SKIN_BACK},
        {CAPTION_FORWARD, SKIN_FORWARD},
        {CAPTION_REFRESH, SKIN_REFRESH},
        {CAPTION_HOME, SKIN_HOME},
        {CAPTION_COUNTER, SKIN_DOWNLOADING_COUNT},
        {CAPTION_VIDEO_DETECTED, SKIN_VIDEO_DETECTED},
        {CAPTION_SOFTWARE, SKIN_SOFTWARE},
        {CAPTION_VIDEO, SKIN_VIDEO},
        {CAPTION_MUSIC, SKIN_MUSIC},
        {CAPTION_LOGO, SKIN_LOGO},
        {CAPTION_SEARCH_BOX, SKIN_SEARCH_DROPDOWN},
        {CAPTION_SEARCH, SKIN_SEARCH},
    };
    for (auto &controls : m_lists) {
        if (controls.size() != kCaptionControlCount)
            continue;
        // Only the bitmaps are exchanged, not the sizes, so the rectangles from the last Layout
        // still hold.
        for (const auto &[id, slot] : kMainImages)
            controls[id]->SetBitmap(SkinImage(slot).bitmap);
        // The cast is unchecked. It holds because CreateControls makes these five as combobox
        // buttons, and CQNComboboxAdvancedButton has to stay derived from CQNComboboxButton.
        for (int id :
             {CAPTION_VIDEO_DETECTED, CAPTION_SOFTWARE, CAPTION_VIDEO, CAPTION_MUSIC, CAPTION_SEARCH_TYPE})
            static_cast<CQNComboboxButton *>(controls[id].get())
                ->SetDropdownBitmap(SkinImage(SKIN_DROPDOWN).bitmap);
        for (auto &control : controls)
            control->ApplySkinColors();
    }
    emit captionChanged(false);
}

// CQNCaptionButton::TrackMenu takes false to mean that there is no menu and stops before it marks
// a rectangle.
bool CQNCaptionBar::LoadSubmenu(unsigned int menuId, QList<LANGUAGE_MENU_ITEM> &items)
{
    return dialog_resources::Submenu(menuId, items);
}

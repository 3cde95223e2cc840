#pragma once

#include <QImage>
#include <QSize>

// The caption pictures drawn by the program itself: what a skin shows when one
// of its picture files is missing or cannot be read, and what the files in
// styles/ were made from. Each picture is a strip of equal frames (the frame
// counts of SkinImageFile); 2 frames are idle and hot, 3 frames are disabled,
// idle and hot. Drawn in the skin's own colours; no text, so no fonts needed.
class CDefaultSkinImages
{
public:
    // The size of one frame of a slot.
    static QSize FrameSize(int slot);
    // The whole strip of a slot in a skin (0 to 2), straight (not premultiplied)
    // ARGB; a null image for a slot outside 0 to 16.
    static QImage Draw(int slot, int skinId);
};

#pragma once
#include <QIcon>
#include <QPixmap>

// The tray program's pictures, painted here rather than loaded, so that they scale to any
// tray size and need no files: the main icon's two states, one icon for each lock, and the
// pictures of the configuration window.
enum Picture {
    PICTURE_CONNECTED,
    PICTURE_DISCONNECTED,
    PICTURE_CAPS_LOCK,
    PICTURE_FUNC_LOCK,
    PICTURE_NUM_LOCK,
    PICTURE_KSHIFT_LOCK,
    PICTURE_SETUP,    // the configuration window's own icon
    PICTURE_DELAY,    // beside the repeat delay slider
    PICTURE_SPEED,    // beside the repeat speed slider
    PICTURE_BROWSE,   // pick a booster folder
    PICTURE_REFRESH,  // read the booster folder again
    PICTURE_SELECT,   // make a booster active
    PICTURE_UNSELECT, // make it inactive again
    PICTURE_UP,
    PICTURE_DOWN,
};

// The picture as an icon with every usual tray and button size.
QIcon Picture_icon(Picture picture);
// The picture at one size, in pixels.
QPixmap Picture_pixmap(Picture picture, int size);

// The icon of a lock flag (LOCK_CAPS, ...); the disconnected picture for anything else.
Picture Picture_ofLock(int lockFlag);

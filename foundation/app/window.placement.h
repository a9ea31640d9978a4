#pragma once
// Where a new top-level window of ours opens: a window manager left to itself puts it
// in a corner of the screen, or partly off a smaller screen than the one its bounds
// were saved on.
class QWidget;
class QPoint;
class QRect;

// Moves aForm over the middle of aOwner's window (the primary screen's middle without
// an owner), whole on the owner's screen as far as its size allows.
void PlaceOver(QWidget *aForm, const QWidget *aOwner);

// Moves aForm to aAt, as far as the screen at that point lets the whole window be seen,
// and makes it smaller where the screen is smaller than the window.
void PlaceAt(QWidget *aForm, const QPoint &aAt);

// Moves aForm so that its frame lies on one of the screens: onto the screen that holds
// most of it, else onto the owner's screen. Size is kept.
void KeepOnScreen(QWidget *aForm, const QWidget *aOwner);

#pragma once
// Where a new top-level window of ours opens: a window manager left to itself puts it
// in a corner of the screen, or partly off a smaller screen than the one its bounds
// were saved on.
class QDialog;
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

// Runs aDialog modally over the window it belongs to: its parent's window, or for a
// dialog without a parent the window the user works in (the dialog on top, else the
// active window, else the main window), which it is then marked as belonging to. It
// opens centred over that window's frame, its own frame whole on the screen as far as
// its size allows. The place is worked out when the dialog is about to appear, once its
// size is final, and handed to the window manager with room for its frame (the one it
// had before, else the owner's), so the manager neither places the dialog itself nor
// puts its title bar off the screen. Returns the dialog's result.
int ExecOverOwner(QDialog &aDialog);

// Marks aDialog, which has no parent, as belonging to aOwner's window: it then opens over
// that window whichever window is active (a question about a window that has just been
// brought to the front, before the window manager has made it the active one).
void SetDialogOwner(QDialog &aDialog, const QWidget *aOwner);

#pragma once
// The application's wait cursor for database work done on the GUI thread.

// Shows the wait cursor while it lives, when it is made on the GUI thread of a GUI
// application; elsewhere (worker threads, no GUI) it does nothing. Guards nest.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;

 private:
  bool fShown = false;
};

#pragma once
// Runs a modal dialog and then gives the activation back to the window that had it, the way
// message boxes behave on the desktop the window was designed for. Some window systems (Qt's
// offscreen platform, X11 without a window manager) leave no window active after a dialog
// closes; the window would then not take keys until clicked.

class QDialog;

namespace hanverto {

// Shows `dialog` modally; returns its result.
int execReactivating(QDialog& dialog);

}  // namespace hanverto

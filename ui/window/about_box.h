#pragma once
// The About box: who made the program with what, and the sites whose material it builds on.

#include <QString>

class QWidget;

namespace hanverto {

// Caption of the About box.
QString aboutCaption();

// Text of the About box: every line, the last one included, ends in CR LF.
QString aboutText();

// Shows the About box modal to `owner`, above all other windows, until the user closes it.
void showAboutBox(QWidget* owner);

}  // namespace hanverto

// Hanverto: converts Chinese text between GB, Big5 and UTF-8 and between Simplified and
// Traditional characters, in one window.

#include "conversion/user_codepage.h"
#include "ui/window/startup.h"

int main(int argc, char* argv[]) {
  // Fixed from the locale the program was started in, before anything else runs.
  hanverto::userCodePage();
  return hanverto::runProgram(argc, argv);
}

// velto-window.exe: the program the Start menu's shortcut starts. A GUI-subsystem program, so no
// console window comes along whatever console host the user has; it opens the same window module
// as `velto` does without arguments. velto.exe stays the console program for the command line.
#include "desktop_loader.hpp"

int main(int argc, char** argv) {
  return velto::run_desktop_module(argc, argv, false);
}

#pragma once

class TfmMain;

namespace quvo {

// Connects every tool window of the program to the main window's registry, as the program
// start does; tests that walk the real windows call it too.
void registerProgramWindows(TfmMain &main);

}  // namespace quvo

#pragma once

class TfmMain;

namespace quvo {

// Makes the version check and the record counts reachable from the main window and gives
// the script runner the last-version store of the main window's settings.
void registerVersionWindows(TfmMain &main);

}  // namespace quvo

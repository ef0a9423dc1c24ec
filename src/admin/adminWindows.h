#pragma once

class TfmMain;

namespace quvo {

// Makes the schema and server administration windows reachable from the main window.
void registerAdminWindows(TfmMain &main);

}  // namespace quvo

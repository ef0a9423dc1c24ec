#pragma once
#include <QString>

class QWidget;
class TfmMain;

namespace quvo {

// Makes the windows of SQL development and script execution reachable from the
// main window's menus and tool buttons.
void registerSqlDevWindows(TfmMain &main);

// A new window of `windowClass` opened as the main window's menu entry for it opens one;
// nullptr when this version lacks it (after the main window's "not part of this version").
QWidget *openToolWindowOfClass(TfmMain &main, const QString &windowClass);

}  // namespace quvo

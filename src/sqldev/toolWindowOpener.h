#pragma once
// How a tool window opens other tool windows: through the main window, so that they are
// named, listed and shown as its own menu entries show them.
#include <QString>

#include <functional>

class QWidget;

namespace quvo {

// Opens a new window of `windowClass`; nullptr when this version lacks it (the opener has
// said so) or it could not be opened.
using ToolWindowOpener = std::function<QWidget *(const QString &windowClass)>;

}  // namespace quvo

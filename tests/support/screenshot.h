#pragma once
// Writes a window as it looks when QUVO_SCREENSHOT_DIR names a folder, for a person to review.
#include <QString>
#include <QWidget>

namespace quvo::test {

inline void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace quvo::test

#pragma once
// Windows as they look, for reviewing them by eye: saved only when QUVO_SCREENSHOT_DIR names a
// folder.
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace quvo::test {

inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace quvo::test

#include "batch/resultFileName.h"

#include <QRegularExpression>

namespace quvo {

namespace {

bool isDriveFolder(const QString &folder)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]$"));
    return drive.match(folder).hasMatch();
}

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

ResultFileName resultFileName(const QString &given, const QString &prefix, const QString &code,
                              const QString &currentFolder)
{
    const qsizetype lastSeparator =
        qMax(given.lastIndexOf(QLatin1Char('/')), given.lastIndexOf(QLatin1Char('\\')));
    QString folder = given.left(lastSeparator + 1);
    if (folder.isEmpty() || isDriveFolder(folder))
        folder = withSeparator(currentFolder);
    QString name = folder + prefix + code;
    if (prefix == QLatin1String("DF"))
        name += QStringLiteral("!.txt");
    return {name, folder};
}

}  // namespace quvo

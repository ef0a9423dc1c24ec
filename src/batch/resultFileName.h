#pragma once
// Names of the files a batch run leaves behind, carrying the organization code so that files
// gathered from many installations can be told apart.
#include <QString>

namespace quvo {

struct ResultFileName {
    QString name;
    QString folder;
};

// The folder of `given` (up to its last "/" or "\"), then `prefix` and the organization
// `code`; the prefix "DF" also gets "!.txt". A name without a folder, no name, or a bare drive
// folder such as "a:\" (which does not exist here) leaves the file in `currentFolder`.
ResultFileName resultFileName(const QString &given, const QString &prefix, const QString &code,
                              const QString &currentFolder);

}  // namespace quvo

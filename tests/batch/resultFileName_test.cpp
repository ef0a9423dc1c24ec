#include "batch/resultFileName.h"

#include <gtest/gtest.h>

using namespace quvo;

TEST(ResultFileName, KeepsTheFolderAndNamesTheFileByOrganization)
{
    const struct {
        const char *given;
        const char *prefix;
        const char *code;
        const char *name;
        const char *folder;
    } cases[] = {
        {"/data/out/RAZLIKE.TXT", "DF", "DEMO01", "/data/out/DFDEMO01!.txt", "/data/out/"},
        {"C:\\PRENOS\\RAZLIKE.TXT", "DF", "DEMO01", "C:\\PRENOS\\DFDEMO01!.txt", "C:\\PRENOS\\"},
        {"/data/x\\y.txt", "DF", "7", "/data/x\\DF7!.txt", "/data/x\\"},
        {"RAZLIKE.TXT", "DF", "DEMO01", "/run/DFDEMO01!.txt", "/run/"},
        {"", "DF", "DEMO01", "/run/DFDEMO01!.txt", "/run/"},
        {"a:\\razlike.txt", "DF", "DEMO01", "/run/DFDEMO01!.txt", "/run/"},
        {"/data/out/R.TXT", "DF", "", "/data/out/DF!.txt", "/data/out/"},
        {"/data/SISTEM.TXT", "SI", "DEMO01", "/data/SIDEMO01", "/data/"},
        {"/data/Q.SQL", "QU", "DEMO01", "/data/QUDEMO01", "/data/"},
    };
    for (const auto &c : cases) {
        const ResultFileName result = resultFileName(QString::fromUtf8(c.given), QString::fromUtf8(c.prefix),
                                                     QString::fromUtf8(c.code), QStringLiteral("/run"));
        EXPECT_EQ(result.name, QString::fromUtf8(c.name)) << c.given;
        EXPECT_EQ(result.folder, QString::fromUtf8(c.folder)) << c.given;
    }
}

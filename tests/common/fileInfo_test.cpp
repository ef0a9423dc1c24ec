#include "common/IFileInfo.h"
#include "support/scopedState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

// A file with a given version, as an executable carrying version information.
class VersionedFile {
public:
    explicit VersionedFile(const QString &fileVersion, const QString &productVersion = "1.0")
    {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("binary");
        resource = VersionResource::withStrings(0x0424, 0x04E2,
                                                {{"CompanyName", "VEK Talmora"},
                                                 {"FileVersion", fileVersion},
                                                 {"ProductVersion", productVersion},
                                                 {"ProductName", "QUVO_SQL"}});
    }
    QString path() const { return m_dir.filePath("program"); }
    VersionResource resource;

private:
    QTemporaryDir m_dir;
};

TEST(FileInfo, TranslationTextIsHexWithOneZeroInFront)
{
    struct Case {
        quint32 translation;  // code page in the high half, language in the low half
        const char *text;
    };
    const Case cases[] = {
        {0x04E20424, "042404e2"},  // 7 digits get one "0"
        {0x04E40C0A, "0c0a04e4"},  // 8 digits stay
        {0x34560012, "0123456"},   // 6 digits also get only one "0"
        {0x00000000, "00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TIFileInfo::translationText(c.translation), c.text) << std::hex << c.translation;
}

TEST(FileInfo, ReadsTheStringsOfTheFirstTranslation)
{
    VersionedFile file("7.0.5.19");
    const TIFileInfo info(file.path(), &file.resource);
    EXPECT_EQ(info.aiCompanyName(), "VEK Talmora");
    EXPECT_EQ(info.aiProductName(), "QUVO_SQL");
    EXPECT_EQ(info.aiFileVersion(), "7.0.5.19");
    // Keys the resource lacks are empty, not "No file info.".
    EXPECT_EQ(info.aiLegalTrademarks(), "");
    EXPECT_EQ(info.aiComments(), "");

    // The strings are found only under the table the first translation names.
    VersionResource otherTranslation = file.resource;
    otherTranslation.translations.prepend(0x04E40409);
    const TIFileInfo mismatched(file.path(), &otherTranslation);
    EXPECT_EQ(mismatched.aiCompanyName(), "");
    EXPECT_EQ(mismatched.aiFileVersion(), "");
}

TEST(FileInfo, VersionParts)
{
    struct Case {
        const char *fileVersion;
        const char *version;
        const char *release;
        const char *build;
    };
    const Case cases[] = {
        {"7.0.5.19", "7.00", "5", "19"},
        {"7.12", "7.12", "", ""},
        {"7", "", "", ""},
        {"", "", "", ""},
        {"10.123.4.5", "10.123", "4", "5"},
        {"2.3 beta 4", "2.03", "beta", "4"},
        {"6.1.2.3.9", "6.01", "2", "3"},
    };
    for (const Case &c : cases) {
        VersionedFile file(c.fileVersion);
        const TIFileInfo info(file.path(), &file.resource);
        EXPECT_EQ(info.aiVersion(), c.version) << c.fileVersion;
        EXPECT_EQ(info.aiRelease(), c.release) << c.fileVersion;
        EXPECT_EQ(info.aiBuild(), c.build) << c.fileVersion;
    }
}

TEST(FileInfo, WithoutVersionInformationEveryTextSaysSo)
{
    VersionedFile file("7.0.5.19");
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing");
    const TIFileInfo none(file.path(), nullptr);
    const TIFileInfo missingFile(missing, &file.resource);
    for (const TIFileInfo *info : {&none, &missingFile}) {
        for (const QString &text :
             {info->aiCompanyName(), info->aiFileDescription(), info->aiFileVersion(),
              info->aiInternalName(), info->aiLegalCopyright(), info->aiLegalTrademarks(),
              info->aiOriginalFilename(), info->aiProductName(), info->aiProductVersion(),
              info->aiComments(), info->aiVersion(), info->aiRelease(), info->aiBuild()})
            EXPECT_EQ(text, "No file info.");
    }
    EXPECT_FALSE(missingFile.aiFileDate().isValid());
    EXPECT_EQ(missingFile.aiFileDateString(), "");
}

TEST(FileInfo, RegisteredInformationBelongsToThatFileOnly)
{
    VersionedFile program("3.1.4.1");
    VersionedFile other("9.9.9.9");
    {
        // Registered for the whole process: it goes however the block ends.
        registerVersionResource(program.path(), program.resource);
        const suite::ScopeExit registered([&] { unregisterVersionResource(program.path()); });
        // Another spelling of the same file finds it too.
        const QFileInfo location(program.path());
        const QString roundabout = location.path() + "/../" + location.dir().dirName() + "/program";
        EXPECT_EQ(TIFileInfo(roundabout).aiFileVersion(), "3.1.4.1");
        EXPECT_EQ(TIFileInfo(other.path()).aiFileVersion(), "No file info.");
    }
    EXPECT_EQ(TIFileInfo(program.path()).aiFileVersion(), "No file info.");
}

TEST(FileInfo, FileDateIsTheLastChange)
{
    VersionedFile file("1.0.0.0");
    const QDateTime changed(QDate(2021, 3, 14), QTime(15, 9, 26));
    {
        QFile handle(file.path());
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    const TIFileInfo info(file.path(), nullptr);
    EXPECT_EQ(info.aiFileDate(), changed);
    EXPECT_FALSE(info.aiFileDateString().isEmpty());
    EXPECT_TRUE(info.aiFileTimeString().contains("15")) << info.aiFileTimeString().toStdString();
    EXPECT_TRUE(info.aiFileTimeString().contains("26")) << info.aiFileTimeString().toStdString();
}

}  // namespace

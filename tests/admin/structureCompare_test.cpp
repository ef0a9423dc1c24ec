#include "admin/structureCompare.h"
#include "common/textFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::admin;

namespace {

QString lf(const char *text)
{
    return QString::fromUtf8(text);
}

// "type|name|text" per difference, in order; CR LF inside a text written as "\n".
QStringList described(const StructureComparison &comparison)
{
    QStringList lines;
    for (const StructureDifference &d : comparison.differences)
        lines.append(d.type + u'|' + d.name + u'|' + QString(d.text).replace(kCrLf, u"\n"_qs));
    return lines;
}

const char *const kReference =
    "###TABLE#T#\n"
    "ID NUMBER(10) NOT NULL\n"
    "NAME VARCHAR2(30)\n"
    "CODE VARCHAR2(5)\n"
    "#CON\n"
    "PK_T P ID ENABLED UNIQUE\n"
    "UK_T U (CODE) ENABLED\n"
    "SYS_C0001 C ID ENABLED\n"
    "#IND\n"
    "IX_T (NAME,CODE)\n"
    "###END##\n";

}  // namespace

TEST(StructureCompare, FindsWhatTheCurrentTextLacksOrHasOtherwise)
{
    const struct {
        const char *what;
        const char *source;
        const char *current;
        QStringList expected;
    } cases[] = {
        {"equal", kReference, kReference, {}},
        {"changed column", kReference,
         "###TABLE#T#\nID NUMBER(10) NOT NULL\nNAME VARCHAR2(40)\nCODE VARCHAR2(5)\n#CON\n"
         "PK_T P ID ENABLED UNIQUE\nUK_T U (CODE) ENABLED\nSYS_C0001 C ID ENABLED\n#IND\n"
         "IX_T (NAME,CODE)\n###END##\n",
         {"TABLE|T|NAME VARCHAR2(30)  -->  NAME VARCHAR2(40)"}},
        {"dropped column, other order, extra column, PK_ without UNIQUE, other SYS_ name",
         kReference,
         "###TABLE#T#\nNAME VARCHAR2(30)\nID NUMBER(10) NOT NULL\nNOTE VARCHAR2(99)\n#CON\n"
         "UK_T U (CODE) ENABLED\nPK_T P ID ENABLED\nSYS_C0777 C ID ENABLED\n#IND\n"
         "IX_T (NAME,CODE)\n###END##\n",
         {"TABLE|T|CODE  DOES NOT EXISTS"}},
        {"a dropped NAME is found inside FIRST_NAME",
         "###TABLE#P#\nNAME VARCHAR2(30)\nFIRST_NAME VARCHAR2(10)\n",
         "###TABLE#P#\nFIRST_NAME VARCHAR2(10)\n",
         {"TABLE|P|NAME VARCHAR2(30)  -->  NAME VARCHAR2(10)"}},
        {"constraint and index lines are labelled", kReference,
         "###TABLE#T#\nID NUMBER(10) NOT NULL\nNAME VARCHAR2(30)\nCODE VARCHAR2(5)\n#CON\n"
         "PK_T P ID ENABLED\nUK_T U (CODE) DISABLED\n#IND\nIX_T (NAME)\n###END##\n",
         {"TABLE|T|CNS:UK_T U (CODE) ENABLED  -->  UK_T U (CODE) DISABLED\n"
          "IDX:IX_T (NAME,CODE)  -->  IX_T (NAME)"}},
        {"missing table; extra current table not reported",
         "###TABLE#A#\nX NUMBER\n###TABLE#B#\nY NUMBER\n",
         "###TABLE#B#\nY NUMBER\n###TABLE#C#\nZ NUMBER\n", {"TABLE|A|DOES NOT EXISTS"}},
        {"sequence and procedure bodies are measured",
         "###SEQUENCE#S#\nMINVALUE 1\nINCREMENT 1\n###PROCEDURE#P#\nBEGIN NULL; END;\n",
         "###SEQUENCE#S#\nMINVALUE 1\nINCREMENT 2\nCACHE 20\n###PROCEDURE#P#\nBEGIN NULL; END;\n",
         {"SEQUENCE|S|NOT EQUAL 25  35"}},
        {"index bodies are shown side by side", "###INDEX#IX#\n(A,B) UNIQUE\n",
         "###INDEX#IX#\n(A)\n", {"INDEX|IX|(A,B) UNIQUE\n  -->  (A)\n"}},
        {"text before the first header is a record", "stray\n###TABLE#T#\nID N\n",
         "###TABLE#T#\nID N\n", {"ay||DOES NOT EXISTS"}},
        {"nothing after the end line counts", "###TABLE#T#\nID N\n###END##\n###TABLE#GONE#\n",
         "###TABLE#T#\nID N\n", {}},
        {"a header matches as the first occurrence, extra header text kept",
         "###TABLE#T#VALID\nID N\n", "###TABLE#T#VALID\nID M\n###TABLE#T#VALID\nID N\n",
         {"TABLE|T|ID N  -->  ID M"}},
        {"a last line without line end counts as ended", "###TABLE#T#\nID N", "###TABLE#T#\nID M",
         {"TABLE|T|ID N  -->  ID M"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(described(compareStructures(lf(c.source), lf(c.current))), c.expected) << c.what;
}

TEST(StructureCompare, LineEndsOfEitherTextDoNotMatter)
{
    const QString source = lf(kReference);
    const QString current = lf("###TABLE#T#\nID NUMBER(10)\nNAME VARCHAR2(30)\n#CON\n"
                               "PK_T P ID ENABLED\n###END##");
    const QStringList expected = described(compareStructures(source, current));
    ASSERT_EQ(expected, (QStringList{"TABLE|T|ID NUMBER(10) NOT NULL  -->  ID NUMBER(10)\n"
                                     "CODE  DOES NOT EXISTS\nCNS:UK_T  DOES NOT EXISTS\n"
                                     "IDX:IX_T  DOES NOT EXISTS"}));
    const QString mixed = QString(current).replace(u"\n#CON\n"_qs, u"\r#CON\r\n"_qs);
    for (const QString &variant :
         {QString(current).replace(u'\n', u"\r\n"_qs), QString(current).replace(u'\n', u'\r'), mixed}) {
        EXPECT_EQ(described(compareStructures(source, variant)), expected) << variant.toStdString();
        EXPECT_EQ(described(compareStructures(QString(source).replace(u'\n', u'\r'), variant)),
                  expected);
    }
}

TEST(StructureCompare, StopsAtFiveHundredDifferences)
{
    QString source;
    for (int i = 0; i < 600; ++i)
        source += QStringLiteral("###TABLE#T%1#\nID NUMBER\n").arg(i);
    const StructureComparison comparison = compareStructures(source, lf("###TABLE#X#\nA B\n"));
    ASSERT_EQ(comparison.differences.size(), kMaxStructureDifferences);
    EXPECT_TRUE(comparison.cut);
    EXPECT_EQ(comparison.differences.last().name, u"T499"_qs);
    EXPECT_FALSE(compareStructures(source.left(source.indexOf(u"###TABLE#T500#"_qs)),
                                   lf("###TABLE#X#\nA B\n"))
                     .cut);
}

TEST(StructureCompare, SlovenianTextsAreUsed)
{
    const StructureCompareTexts slovene{u"NE OBSTAJA"_qs, u"NI ENAKO"_qs};
    EXPECT_EQ(described(compareStructures(lf("###TABLE#A#\nX N\n###VIEW#V#\nselect 1\n"),
                                          lf("###VIEW#V#\nselect 22\n"), slovene)),
              (QStringList{"TABLE|A|NE OBSTAJA", "VIEW|V|NI ENAKO 10  11"}));
}

TEST(StructureCompare, GridShowsTheFirstLineOfLongTexts)
{
    EXPECT_EQ(gridDifferenceText(u"one\r\ntwo"_qs), u"one ....."_qs);
    EXPECT_EQ(gridDifferenceText(u"one"_qs), u"one"_qs);
    EXPECT_EQ(gridDifferenceText(u"(A)\r\n"_qs), u"(A)"_qs);
}

TEST(StructureCompare, ReportIsWrittenInTheWindowsCodePageWithCrLf)
{
    const QStringList header{u"****"_qs, u"ČRNOMELJ ŠOLA ŽIRI"_qs, QString()};
    const QList<StructureDifference> differences{
        {u"TABLE"_qs, u"T"_qs, u"NAME X  -->  NAME Y\r\nCODE  DOES NOT EXISTS"_qs},
        {u"SEQUENCE"_qs, u"S"_qs, u"NOT EQUAL 3  4"_qs}};
    const QStringList report = buildDifferenceReport(header, differences);
    EXPECT_EQ(report, (QStringList{u"****"_qs, u"ČRNOMELJ ŠOLA ŽIRI"_qs, QString(),
                                   u"TABLE T  "_qs, u"      NAME X  -->  NAME Y"_qs,
                                   u"      CODE  DOES NOT EXISTS"_qs, u"SEQUENCE S  "_qs,
                                   u"      NOT EQUAL 3  4"_qs}));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"report.dfr"_qs);
    writeTextFile(path, {report, TextEncoding::Windows1250, LineEnd::CrLf, true});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("****\r\n\xC8RNOMELJ \x8AOLA \x8EIRI\r\n\r\nTABLE T  \r\n"));
    EXPECT_TRUE(bytes.endsWith("      NOT EQUAL 3  4\r\n"));
}

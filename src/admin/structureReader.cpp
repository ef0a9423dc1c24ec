#include "admin/structureReader.h"

namespace quvo::admin {

StructureReader::StructureReader(oracle::TOracleSession &session)
{
    m_package.SetSession(&session);
    m_package.SetPackageName(QStringLiteral("QUVO_UTIL.PCKSTRUKTURE"));
}

void StructureReader::prepare(const QString &owner, const QString &name, const QString &type)
{
    m_package.CallProcedure(QStringLiteral("GETALLSTRUCTURE"),
                            {oracle::TPackageArgument::In(owner, oracle::otString),
                             oracle::TPackageArgument::In(name, oracle::otString),
                             oracle::TPackageArgument::In(type, oracle::otString)});
}

QStringList StructureReader::lines()
{
    QStringList lines;
    for (QString line = m_package.CallStringFunction(QStringLiteral("GETFROMTABLE"));
         line != QLatin1String("NULL"); line = m_package.CallStringFunction(QStringLiteral("GETFROMTABLE")))
        lines.append(line);
    return lines;
}

}  // namespace quvo::admin

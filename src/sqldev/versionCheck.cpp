#include "sqldev/versionCheck.h"

#include "common/settingsFolder.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

namespace quvo {

namespace {

const QString kMarker = QStringLiteral("QUVO_VERSION");

const char *const kObjectsQuery =
    "select object_type,object_name,timestamp  from all_objects\n"
    "  where owner=:upor and\n"
    "   object_type in ('TRIGGER','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY') \n"
    "order by object_type,object_name";
const char *const kSourceQuery =
    "select name,type,text from all_source\n"
    "  where owner=:upor  \n"
    "       and instr(text,'QUVO_VERSION')<>0\n"
    "order by type,name";
const char *const kTriggerQuery =
    "select trigger_name,trigger_body from all_triggers\n"
    "  where owner=:upor  \n"
    "order by trigger_name";

void openForOwner(oracle::TOracleQuery &query, oracle::TOracleSession &session, const char *text,
                  const QString &owner)
{
    query.SetSession(&session);
    query.SQL.SetText(QString::fromLatin1(text));
    query.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    query.SetVariable(QStringLiteral("upor"), owner);
    query.Execute();
}

// A field ends at the next "#"; the rest of the line after it goes on to the next field.
QString takeField(QString &rest)
{
    const qsizetype end = rest.indexOf(QLatin1Char('#'));
    const QString field = end < 0 ? rest : rest.left(end);
    rest = end < 0 ? QString() : rest.mid(end + 1, 100);
    return field;
}

VersionedObject *findObject(QList<VersionedObject> &objects, const QString &type, const QString &name)
{
    for (VersionedObject &object : objects) {
        if (object.type == type && object.name == name)
            return &object;
    }
    return nullptr;
}

}  // namespace

QString markerVersion(const QString &line, const QString &current)
{
    const qsizetype start = line.indexOf(QStringLiteral("'V"));
    return start < 0 ? current : line.mid(start + 1, 6);
}

QString triggerMarkerVersion(const QString &body, const QString &current)
{
    const qsizetype marker = body.indexOf(kMarker);
    if (marker < 0)
        return current;
    const QString window = body.mid(marker, 50);
    const qsizetype start = window.indexOf(QStringLiteral("'V"));
    return start < 0 ? current : window.mid(start + 1, 6);
}

bool versionTypeListed(const QString &types, const QString &type)
{
    return (types + QLatin1Char(',')).contains(type + QLatin1Char(','));
}

void setObjectVersion(QList<VersionedObject> &objects, const QString &type, const QString &name,
                      const QString &version)
{
    if (VersionedObject *object = findObject(objects, type, name))
        object->version = version;
}

QList<VersionedObject> loadDatabaseVersions(oracle::TOracleSession &session, const QString &owner,
                                            const QString &types)
{
    QList<VersionedObject> objects;
    oracle::TOracleQuery query;
    openForOwner(query, session, kObjectsQuery, owner);
    for (; !query.Eof(); query.Next()) {
        const QString type = query.FieldAsString(0);
        if (versionTypeListed(types, type))
            objects.append({type, query.FieldAsString(1), kNoVersion, false, query.FieldAsString(2)});
    }
    oracle::TOracleQuery source;
    openForOwner(source, session, kSourceQuery, owner);
    for (; !source.Eof(); source.Next()) {
        const QString type = source.FieldAsString(1);
        const QString name = source.FieldAsString(0);
        VersionedObject *object = findObject(objects, type, name);
        if (object)
            object->version = markerVersion(source.FieldAsString(2), object->version);
    }
    oracle::TOracleQuery triggers;
    openForOwner(triggers, session, kTriggerQuery, owner);
    for (; !triggers.Eof(); triggers.Next()) {
        const QString body = triggers.FieldAsString(1);
        VersionedObject *object = findObject(objects, QStringLiteral("TRIGGER"), triggers.FieldAsString(0));
        if (object && body.contains(kMarker))
            object->version = triggerMarkerVersion(body, object->version);
    }
    return objects;
}

VersionFileEntry parseVersionFileLine(const QString &line)
{
    QString rest = line;
    VersionFileEntry entry;
    entry.type = takeField(rest);
    entry.name = takeField(rest);
    entry.version = takeField(rest);
    entry.timestamp = takeField(rest);
    return entry;
}

QString versionFileLine(const VersionedObject &object)
{
    const QString version = object.version.isEmpty() ? kNoVersion : object.version;
    return object.type + QLatin1Char('#') + object.name + QLatin1Char('#') + version
           + QLatin1Char('#') + object.timestamp + QLatin1Char('#');
}

QList<VersionResultRow> compareVersions(QList<VersionedObject> &objects, const QStringList &fileLines,
                                        const QString &types, bool compareTimestamp,
                                        const QString &notExist)
{
    QList<VersionResultRow> rows;
    for (const QString &line : fileLines) {
        if (line.trimmed().isEmpty())
            continue;
        const VersionFileEntry entry = parseVersionFileLine(line);
        if (!versionTypeListed(types, entry.type))
            continue;
        VersionedObject *object = findObject(objects, entry.type, entry.name);
        if (object) {
            object->met = true;
            if (object->version == kNoVersion)
                continue;
            if (object->version != entry.version)
                rows.append({entry.type, entry.name, entry.version, object->version});
            else if (compareTimestamp && object->timestamp < entry.timestamp)
                rows.append({entry.type, entry.name, entry.timestamp, object->timestamp});
        } else if (entry.version != kNoVersion && entry.version != kNeedNotExist) {
            rows.append({entry.type, entry.name, entry.version, QStringLiteral("not EXIST")});
        }
    }
    for (const VersionedObject &object : objects) {
        if (!object.met && versionTypeListed(types, object.type) && object.version != kNoVersion)
            rows.append({object.type, object.name, object.version, notExist});
    }
    return rows;
}

QString versionFileOrDefault(const QString &file)
{
    return file.trimmed().isEmpty() ? settingsFile(QStringLiteral("QUVO_OSN.VER")) : file;
}

}  // namespace quvo

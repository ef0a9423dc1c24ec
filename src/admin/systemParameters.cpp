#include "admin/systemParameters.h"

#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"

#include <QDateTime>
#include <QRegularExpression>

#include <limits>

namespace quvo {

namespace {

// The Qt form of an Oracle date format model's common elements; one-digit forms where
// TO_DATE accepts one digit.
QString qtDateFormat(const QString &oracleFormat)
{
    static const std::pair<const char *, const char *> elements[] = {
        {"YYYY", "yyyy"}, {"RRRR", "yyyy"}, {"HH24", "H"}, {"HH12", "h"}, {"YY", "yy"},
        {"RR", "yy"},     {"MM", "M"},      {"DD", "d"},   {"HH", "h"},   {"MI", "m"},
        {"SS", "s"},
    };
    QString result;
    const QString upper = oracleFormat.toUpper();
    for (int i = 0; i < upper.size();) {
        bool matched = false;
        for (const auto &[oracle, qt] : elements) {
            const QString element = QString::fromLatin1(oracle);
            if (upper.mid(i, element.size()) == element) {
                result += QString::fromLatin1(qt);
                i += int(element.size());
                matched = true;
                break;
            }
        }
        if (!matched) {
            const QChar c = oracleFormat[i++];
            result += c.isLetter() ? QStringLiteral("'%1'").arg(c) : QString(c);
        }
    }
    return result;
}

bool isWholeNumber(const QString &text)
{
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    return ok && number >= std::numeric_limits<qint32>::min()
           && number <= std::numeric_limits<qint32>::max();
}

oracle::TOracleQuery &bindTexts(oracle::TOracleQuery &query, const QStringList &names,
                                const QStringList &values)
{
    for (int i = 0; i < names.size(); ++i) {
        query.DeclareVariable(names[i], oracle::otString);
        query.SetVariable(names[i], values[i]);
    }
    return query;
}

struct Definition {
    QString name, type, choices, useOfValues;
};

QList<Definition> definitions(oracle::TOracleSession &session)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(QStringLiteral("select param_ime, param_tip, param_nabor, param_vnos_vrednosti "
                                     "from quvo_util.sistemski_parametri "
                                     "where param_partner=:partner order by param_ime"));
    bindTexts(query, {QStringLiteral("partner")}, {kDefinitionPartner}).Execute();
    QList<Definition> result;
    for (; !query.Eof(); query.Next())
        result.append({query.FieldAsString(0), query.FieldAsString(1), query.FieldAsString(2),
                       query.FieldAsString(3)});
    return result;
}

// Writes one definition for the partner; false when the partner's row is already equal.
bool copyDefinition(oracle::TOracleSession &session, const QString &partner, const Definition &d)
{
    oracle::TOracleQuery existing;
    existing.SetSession(&session);
    existing.SQL.SetText(QStringLiteral("select * from quvo_util.sistemski_parametri "
                                        "where  param_partner=:partner and param_ime=:ime"));
    bindTexts(existing, {QStringLiteral("partner"), QStringLiteral("ime")}, {partner, d.name})
        .Execute();
    const QStringList values = {partner, d.name, d.type, d.choices, d.useOfValues};
    oracle::TOracleQuery write;
    write.SetSession(&session);
    if (existing.Eof()) {
        write.SQL.SetText(QStringLiteral(
            "insert into quvo_util.sistemski_parametri "
            "(param_partner,param_ime,param_tip, param_nabor, param_vnos_vrednosti) "
            "values (:partner,:ime,:param_tip,:param_nabor,:param_vnos_vrednosti)"));
    } else {
        if (existing.FieldAsString(QStringLiteral("PARAM_TIP")) == d.type
            && existing.FieldAsString(QStringLiteral("PARAM_NABOR")) == d.choices
            && existing.FieldAsString(QStringLiteral("PARAM_VNOS_VREDNOSTI")) == d.useOfValues)
            return false;
        write.SQL.SetText(QStringLiteral("update quvo_util.sistemski_parametri "
                                         "set param_tip=:param_tip, param_nabor=:param_nabor, "
                                         "param_vnos_vrednosti=:param_vnos_vrednosti "
                                         "where param_partner=:partner and param_ime=:ime"));
    }
    bindTexts(write,
              {QStringLiteral("partner"), QStringLiteral("ime"), QStringLiteral("param_tip"),
               QStringLiteral("param_nabor"), QStringLiteral("param_vnos_vrednosti")},
              values)
        .Execute();
    return true;
}

}  // namespace

bool isDateInFormat(const QString &text, const QString &oracleFormat)
{
    const QString format = qtDateFormat(oracleFormat.isEmpty() ? QStringLiteral("DD.MM.YYYY")
                                                               : oracleFormat);
    return QDateTime::fromString(text.trimmed(), format).isValid()
           || QDate::fromString(text.trimmed(), format).isValid();
}

QStringList parameterValueErrors(const QString &type, const QString &choices, const QString &value,
                                 const QString &dateFormat)
{
    QStringList errors;
    if (value.isEmpty())
        return errors;
    const bool typeFails = (type == QLatin1String("N") && !isWholeNumber(value))
                           || (type == QLatin1String("D") && !isDateInFormat(value, dateFormat));
    if (typeFails)
        errors << QStringLiteral("Vrednost:  '") + value + QStringLiteral("'   ni tipa ") + type
                      + QLatin1Char('!');
    const QString list = QLatin1Char(',') + choices + QLatin1Char(',');
    if (list != QLatin1String(",,") && !list.contains(QLatin1Char(',') + value + QLatin1Char(',')))
        errors << QStringLiteral("Vrednost:  '") + value
                      + QStringLiteral("'  ni v definiranih vrednostih!");
    return errors;
}

ValueEditors valueEditorsFor(const QString &useOfValues)
{
    return {useOfValues.contains(QLatin1Char('1')), useOfValues.contains(QLatin1Char('2')),
            useOfValues.contains(QLatin1Char('3')), useOfValues.contains(QLatin1Char('M'))};
}

int copyDefinitionsToPartner(oracle::TOracleSession &session, const QString &partner)
{
    const QString savepoint = QStringLiteral("QUVO_COPY_PARAMS");
    session.Savepoint(savepoint);
    int written = 0;
    try {
        for (const Definition &definition : definitions(session)) {
            if (copyDefinition(session, partner, definition))
                ++written;
        }
    } catch (...) {
        session.RollbackToSavepoint(savepoint);
        throw;
    }
    session.Commit();
    return written;
}

}  // namespace quvo

#include "admin/tableTrees.h"

#include "oracle/oracleQuery.h"

#include <QSet>

#include <functional>

namespace quvo::admin {

namespace {

// Consecutive rows of one name gathered into one list.
QList<NamedColumns> gatherColumns(oracle::TOracleSession &session, const QString &sql,
                                  const QString &owner, const QString &table)
{
    QList<NamedColumns> lists;
    ForEachRow(session, sql, {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}}, [&](const auto &query) {
        const QString name = query.FieldAsString(0);
        if (lists.isEmpty() || lists.last().name != name)
            lists.append({name, {}});
        lists.last().columns.append(query.FieldAsString(1));
    });
    return lists;
}

QString columnsOf(const QList<NamedColumns> &lists, const QString &name)
{
    for (const NamedColumns &list : lists) {
        if (list.name == name)
            return list.columns.join(u',');
    }
    return {};
}

class ReferenceWalk {
public:
    ReferenceWalk(TreeDictionary &dictionary, const QString &firstVisited) : m_dictionary(dictionary)
    {
        m_visited.insert(firstVisited);
    }

    QList<TreeNode> level(const QString &owner, const QString &table)
    {
        struct Reference {
            QString mark;
            OwnedName key;
            OwnedName target;
            QString columns;
        };
        QList<Reference> references;
        for (const OwnedName &key : m_dictionary.foreignKeyTargets(owner, table)) {
            Reference reference{QString(), key, m_dictionary.constraintTable(key.owner, key.name),
                                m_dictionary.constraintColumns(key.owner, key.name).join(u',')};
            reference.mark = m_visited.contains(reference.target.name) ? u"*"_qs : u" "_qs;
            m_visited.insert(reference.target.name);
            references.append(reference);
        }
        QList<TreeNode> nodes;
        for (const Reference &reference : references) {
            TreeNode node{reference.mark + u' ' + reference.key.name + u"   "_qs + reference.target.name
                              + u" ("_qs + reference.target.owner + u")  "_qs + reference.columns,
                          {}};
            if (reference.mark == u" "_qs)
                node.children = level(reference.target.owner, reference.target.name);
            nodes.append(node);
        }
        return nodes;
    }

private:
    TreeDictionary &m_dictionary;
    QSet<QString> m_visited;
};

}  // namespace

SessionTreeDictionary::SessionTreeDictionary(oracle::TOracleSession &session, QString linkSuffix)
    : m_session(session), m_link(std::move(linkSuffix))
{
}

QList<OwnedName> SessionTreeDictionary::foreignKeyTargets(const QString &owner, const QString &table)
{
    QList<OwnedName> keys;
    ForEachRow(m_session,
             u"select * from all_constraints\n"
             "  where owner= :upor and table_name= :tabela and constraint_type='R'"_qs,
             {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}}, [&](const auto &query) {
                 keys.append({query.FieldAsString(u"R_OWNER"_qs), query.FieldAsString(u"R_CONSTRAINT_NAME"_qs)});
             });
    return keys;
}

OwnedName SessionTreeDictionary::constraintTable(const QString &owner, const QString &constraint)
{
    OwnedName table;
    ForEachRow(m_session,
             u"select owner,table_name from all_constraints\n"
             "    where owner= :upor and constraint_name= :cons"_qs,
             {{u"UPOR"_qs, owner}, {u"CONS"_qs, constraint}},
             [&](const auto &query) { table = {query.FieldAsString(0), query.FieldAsString(1)}; });
    return table;
}

QStringList SessionTreeDictionary::constraintColumns(const QString &owner, const QString &constraint)
{
    QStringList columns;
    ForEachRow(m_session,
             u"select column_name from all_cons_columns\n"
             "    where owner= :upor and constraint_name= :cons\norder by position"_qs,
             {{u"UPOR"_qs, owner}, {u"CONS"_qs, constraint}},
             [&](const auto &query) { columns.append(query.FieldAsString(0)); });
    return columns;
}

QList<OwnedName> SessionTreeDictionary::primaryKeys(const QString &owner, const QString &table)
{
    QList<OwnedName> keys;
    ForEachRow(m_session,
             u"select owner,constraint_name  from all_constraints\n"
             "  where owner= :upor and table_name= :tabela and constraint_type='P'"_qs,
             {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}},
             [&](const auto &query) { keys.append({query.FieldAsString(0), query.FieldAsString(1)}); });
    return keys;
}

QStringList SessionTreeDictionary::referencingTables(const QString &owner, const QString &constraint)
{
    QStringList tables;
    ForEachRow(m_session,
             u"select owner,table_name from all_constraints\n"
             "   where r_owner= :upor and r_constraint_name= :pk"_qs,
             {{u"UPOR"_qs, owner}, {u"PK"_qs, constraint}},
             [&](const auto &query) { tables.append(query.FieldAsString(1)); });
    return tables;
}

QList<OwnedName> SessionTreeDictionary::triggers(const QString &owner, const QString &table)
{
    QList<OwnedName> triggers;
    ForEachRow(m_session,
             u"select owner,trigger_name from all_triggers"_qs + m_link
                 + u" where table_owner=:upor and table_name=:tabela"_qs,
             {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}},
             [&](const auto &query) { triggers.append({query.FieldAsString(0), query.FieldAsString(1)}); });
    return triggers;
}

QList<NamedColumns> SessionTreeDictionary::constraintColumnLists(const QString &owner, const QString &table)
{
    return gatherColumns(m_session,
                         u"select constraint_name,column_name from all_cons_columns"_qs + m_link
                             + u" where table_name=:tabela and owner=:upor order by constraint_name,position"_qs,
                         owner, table);
}

QList<ConstraintInfo> SessionTreeDictionary::constraints(const QString &owner, const QString &table)
{
    QList<ConstraintInfo> constraints;
    ForEachRow(m_session,
             u"select * from all_constraints"_qs + m_link
                 + u" where owner=:upor and table_name=:tabela order by constraint_type"_qs,
             {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}}, [&](const auto &query) {
                 constraints.append({query.FieldAsString(u"OWNER"_qs), query.FieldAsString(u"CONSTRAINT_NAME"_qs),
                                     query.FieldAsString(u"CONSTRAINT_TYPE"_qs),
                                     query.FieldAsString(u"R_CONSTRAINT_NAME"_qs),
                                     query.FieldAsString(u"DELETE_RULE"_qs),
                                     query.FieldAsString(u"SEARCH_CONDITION"_qs)});
             });
    return constraints;
}

QList<NamedColumns> SessionTreeDictionary::indexColumnLists(const QString &owner, const QString &table)
{
    return gatherColumns(m_session,
                         u"select index_name,column_name from all_ind_columns"_qs + m_link
                             + u" where table_name=:tabela and table_owner=:upor order by index_name,column_position"_qs,
                         owner, table);
}

QList<IndexInfo> SessionTreeDictionary::indexes(const QString &owner, const QString &table)
{
    QList<IndexInfo> indexes;
    ForEachRow(m_session,
             u"select owner,index_name,uniqueness from all_indexes"_qs + m_link
                 + u" where table_owner=:upor and table_name=:tabela"_qs,
             {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}}, [&](const auto &query) {
                 indexes.append({query.FieldAsString(0), query.FieldAsString(1), query.FieldAsString(2)});
             });
    return indexes;
}

QList<TreeNode> referenceTree(TreeDictionary &dictionary, const QString &owner, const QString &table,
                              const QString &firstVisited)
{
    return ReferenceWalk(dictionary, firstVisited).level(owner, table);
}

QList<TreeNode> dependencyTree(TreeDictionary &dictionary, const QString &owner, const QString &table)
{
    QList<TreeNode> nodes;
    for (const OwnedName &key : dictionary.primaryKeys(owner, table)) {
        TreeNode node{key.name + u" ("_qs + key.owner + u")   "_qs
                          + dictionary.constraintColumns(key.owner, key.name).join(u','),
                      {}};
        for (const QString &referencing : dictionary.referencingTables(key.owner, key.name))
            node.children.append({referencing, {}});
        nodes.append(node);
    }
    return nodes;
}

QList<TreeNode> contentTree(TreeDictionary &dictionary, const QString &owner, const QString &table)
{
    TreeNode primary{u"primary key "_qs, {}}, indices{u"indices"_qs, {}},
        referential{u"referential constraint"_qs, {}}, unique{u"unique constraints"_qs, {}},
        check{u"check constraint"_qs, {}}, triggers{u"triggers"_qs, {}};
    for (const OwnedName &trigger : dictionary.triggers(owner, table))
        triggers.children.append({trigger.owner + u'.' + trigger.name, {}});
    const QList<NamedColumns> constraintColumns = dictionary.constraintColumnLists(owner, table);
    for (const ConstraintInfo &constraint : dictionary.constraints(owner, table)) {
        const QString name = constraint.owner + u'.' + constraint.name;
        const QString columns = columnsOf(constraintColumns, constraint.name);
        if (constraint.type == u"P"_qs)
            primary.children.append({name + u"    ("_qs + columns + u')', {}});
        else if (constraint.type == u"R"_qs)
            referential.children.append({name + u"      ("_qs + columns + u")   "_qs + constraint.referencedConstraint
                                             + u"  ("_qs + constraint.deleteRule + u')',
                                         {}});
        else if (constraint.type == u"U"_qs)
            unique.children.append({name + u"  ("_qs + columns + u')', {}});
        else if (constraint.type == u"C"_qs)
            check.children.append({name + u"        "_qs + constraint.searchCondition, {}});
    }
    const QList<NamedColumns> indexColumns = dictionary.indexColumnLists(owner, table);
    for (const IndexInfo &index : dictionary.indexes(owner, table))
        indices.children.append({index.owner + u'.' + index.name + u"    ("_qs + columnsOf(indexColumns, index.name)
                                     + u")   "_qs + index.uniqueness,
                                 {}});
    return {primary, indices, referential, unique, check, triggers};
}

}  // namespace quvo::admin

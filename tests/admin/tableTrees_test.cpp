// The reference, dependency and content trees over a small in-memory dictionary.
#include "admin/tableTrees.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace quvo::admin;

namespace {

struct Key {
    QString owner, name, table, type;
    QStringList columns;
    OwnedName references;  // for foreign keys
    QString deleteRule = u"NO ACTION"_qs;
    QString condition = {};
};

class FakeDictionary : public TreeDictionary {
public:
    QList<Key> keys;
    QList<std::pair<QString, IndexInfo>> tableIndexes;  // table, index
    QMap<QString, QStringList> indexColumns;
    QList<std::pair<QString, OwnedName>> tableTriggers;

    QList<OwnedName> foreignKeyTargets(const QString &owner, const QString &table) override
    {
        QList<OwnedName> targets;
        for (const Key &key : keys)
            if (key.owner == owner && key.table == table && key.type == u"R"_qs)
                targets.append(key.references);
        return targets;
    }
    OwnedName constraintTable(const QString &owner, const QString &constraint) override
    {
        const Key *key = find(owner, constraint);
        return key ? OwnedName{key->owner, key->table} : OwnedName{};
    }
    QStringList constraintColumns(const QString &owner, const QString &constraint) override
    {
        const Key *key = find(owner, constraint);
        return key ? key->columns : QStringList();
    }
    QList<OwnedName> primaryKeys(const QString &owner, const QString &table) override
    {
        QList<OwnedName> found;
        for (const Key &key : keys)
            if (key.owner == owner && key.table == table && key.type == u"P"_qs)
                found.append({key.owner, key.name});
        return found;
    }
    QStringList referencingTables(const QString &owner, const QString &constraint) override
    {
        QStringList tables;
        for (const Key &key : keys)
            if (key.type == u"R"_qs && key.references == OwnedName{owner, constraint})
                tables.append(key.table);
        return tables;
    }
    QList<OwnedName> triggers(const QString &, const QString &table) override
    {
        QList<OwnedName> found;
        for (const auto &[on, trigger] : tableTriggers)
            if (on == table)
                found.append(trigger);
        return found;
    }
    QList<NamedColumns> constraintColumnLists(const QString &owner, const QString &table) override
    {
        QList<NamedColumns> lists;
        for (const Key &key : keys)
            if (key.owner == owner && key.table == table && !key.columns.isEmpty())
                lists.append({key.name, key.columns});
        return lists;
    }
    QList<ConstraintInfo> constraints(const QString &owner, const QString &table) override
    {
        QList<ConstraintInfo> found;
        for (const Key &key : keys)
            if (key.owner == owner && key.table == table)
                found.append({key.owner, key.name, key.type, key.references.name, key.deleteRule, key.condition});
        return found;
    }
    QList<NamedColumns> indexColumnLists(const QString &, const QString &) override
    {
        QList<NamedColumns> lists;
        for (auto it = indexColumns.cbegin(); it != indexColumns.cend(); ++it)
            lists.append({it.key(), it.value()});
        return lists;
    }
    QList<IndexInfo> indexes(const QString &, const QString &table) override
    {
        QList<IndexInfo> found;
        for (const auto &[on, index] : tableIndexes)
            if (on == table)
                found.append(index);
        return found;
    }

private:
    const Key *find(const QString &owner, const QString &name) const
    {
        for (const Key &key : keys)
            if (key.owner == owner && key.name == name)
                return &key;
        return nullptr;
    }
};

QStringList flatten(const QList<TreeNode> &nodes, const QString &indent = {})
{
    QStringList lines;
    for (const TreeNode &node : nodes) {
        lines.append(indent + node.text);
        lines += flatten(node.children, indent + u"  "_qs);
    }
    return lines;
}

// ORDER_ITEMS → ORDERS → PARTNERS, ORDER_ITEMS → ARTICLES (two-column key), ORDER_ITEMS → ORDERS
// a second time, PARTNERS → PARTNERS (itself).
FakeDictionary orders()
{
    FakeDictionary d;
    d.keys = {
        {u"Z"_qs, u"PARTNERS_PK"_qs, u"PARTNERS"_qs, u"P"_qs, {u"ID"_qs}, {}},
        {u"Z"_qs, u"PARTNERS_PARENT_FK"_qs, u"PARTNERS"_qs, u"R"_qs, {u"PARENT"_qs}, {u"Z"_qs, u"PARTNERS_PK"_qs}},
        {u"Z"_qs, u"ORDERS_PK"_qs, u"ORDERS"_qs, u"P"_qs, {u"ORDER_ID"_qs}, {}},
        {u"Z"_qs, u"ORDERS_PARTNER_FK"_qs, u"ORDERS"_qs, u"R"_qs, {u"PARTNER_ID"_qs}, {u"Z"_qs, u"PARTNERS_PK"_qs}},
        {u"P"_qs, u"ARTICLES_PK"_qs, u"ARTICLES"_qs, u"P"_qs, {u"A"_qs, u"B"_qs}, {}},
        {u"Z"_qs, u"ITEMS_ORDER_FK"_qs, u"ORDER_ITEMS"_qs, u"R"_qs, {u"ORDER_ID"_qs}, {u"Z"_qs, u"ORDERS_PK"_qs},
         u"CASCADE"_qs},
        {u"Z"_qs, u"ITEMS_ARTICLE_FK"_qs, u"ORDER_ITEMS"_qs, u"R"_qs, {u"A"_qs, u"B"_qs}, {u"P"_qs, u"ARTICLES_PK"_qs}},
        {u"Z"_qs, u"ITEMS_ORDER2_FK"_qs, u"ORDER_ITEMS"_qs, u"R"_qs, {u"ORDER2"_qs}, {u"Z"_qs, u"ORDERS_PK"_qs}},
        {u"Z"_qs, u"ITEMS_QTY_CK"_qs, u"ORDER_ITEMS"_qs, u"C"_qs, {u"QTY"_qs}, {}, {}, u"QTY > 0"_qs},
        {u"Z"_qs, u"ITEMS_UK"_qs, u"ORDER_ITEMS"_qs, u"U"_qs, {u"ORDER_ID"_qs, u"LINE"_qs}, {}},
        {u"Z"_qs, u"ITEMS_PK"_qs, u"ORDER_ITEMS"_qs, u"P"_qs, {u"ITEM_ID"_qs}, {}},
    };
    d.tableIndexes = {{u"ORDER_ITEMS"_qs, {u"Z"_qs, u"ITEMS_PK"_qs, u"UNIQUE"_qs}},
                      {u"ORDER_ITEMS"_qs, {u"Z"_qs, u"ITEMS_DATE_I"_qs, u"NONUNIQUE"_qs}}};
    d.indexColumns = {{u"ITEMS_PK"_qs, {u"ITEM_ID"_qs}}, {u"ITEMS_DATE_I"_qs, {u"DAY"_qs, u"HOUR"_qs}}};
    d.tableTriggers = {{u"ORDER_ITEMS"_qs, {u"Z"_qs, u"ITEMS_BI"_qs}}};
    return d;
}

TEST(ReferenceTree, ExpandsEachTableOnceAndMarksLaterVisits)
{
    FakeDictionary d = orders();
    EXPECT_EQ(flatten(referenceTree(d, u"Z"_qs, u"ORDER_ITEMS"_qs, u"ORDER_ITEMS"_qs)),
              (QStringList{u"  ORDERS_PK   ORDERS (Z)  ORDER_ID"_qs,
                           u"    PARTNERS_PK   PARTNERS (Z)  ID"_qs,
                           u"    * PARTNERS_PK   PARTNERS (Z)  ID"_qs,
                           u"  ARTICLES_PK   ARTICLES (P)  A,B"_qs,
                           u"* ORDERS_PK   ORDERS (Z)  ORDER_ID"_qs}));
}

TEST(ReferenceTree, EdgeCases)
{
    FakeDictionary d = orders();
    // No foreign keys: an empty tree.
    EXPECT_TRUE(referenceTree(d, u"P"_qs, u"ARTICLES"_qs, u"ARTICLES"_qs).isEmpty());
    // A table referencing itself: one node marked "*" when the first visited name is its own.
    EXPECT_EQ(flatten(referenceTree(d, u"Z"_qs, u"PARTNERS"_qs, u"PARTNERS"_qs)),
              QStringList{u"* PARTNERS_PK   PARTNERS (Z)  ID"_qs});
    // With only a prefix in the table box the table itself is expanded once.
    EXPECT_EQ(flatten(referenceTree(d, u"Z"_qs, u"PARTNERS"_qs, u"PART"_qs)),
              (QStringList{u"  PARTNERS_PK   PARTNERS (Z)  ID"_qs, u"  * PARTNERS_PK   PARTNERS (Z)  ID"_qs}));
}

TEST(DependencyTree, KeysWithTheirReferencingTables)
{
    FakeDictionary d = orders();
    EXPECT_EQ(flatten(dependencyTree(d, u"Z"_qs, u"ORDERS"_qs)),
              (QStringList{u"ORDERS_PK (Z)   ORDER_ID"_qs, u"  ORDER_ITEMS"_qs, u"  ORDER_ITEMS"_qs}));
    EXPECT_EQ(flatten(dependencyTree(d, u"P"_qs, u"ARTICLES"_qs)),
              (QStringList{u"ARTICLES_PK (P)   A,B"_qs, u"  ORDER_ITEMS"_qs}));
    d.keys.removeIf([](const Key &key) { return key.type == u"P"_qs; });
    EXPECT_TRUE(dependencyTree(d, u"Z"_qs, u"ORDERS"_qs).isEmpty());
}

TEST(ContentTree, SixNodesWithColumnsRulesAndConditions)
{
    FakeDictionary d = orders();
    EXPECT_EQ(flatten(contentTree(d, u"Z"_qs, u"ORDER_ITEMS"_qs)),
              (QStringList{u"primary key "_qs,
                           u"  Z.ITEMS_PK    (ITEM_ID)"_qs,
                           u"indices"_qs,
                           u"  Z.ITEMS_PK    (ITEM_ID)   UNIQUE"_qs,
                           u"  Z.ITEMS_DATE_I    (DAY,HOUR)   NONUNIQUE"_qs,
                           u"referential constraint"_qs,
                           u"  Z.ITEMS_ORDER_FK      (ORDER_ID)   ORDERS_PK  (CASCADE)"_qs,
                           u"  Z.ITEMS_ARTICLE_FK      (A,B)   ARTICLES_PK  (NO ACTION)"_qs,
                           u"  Z.ITEMS_ORDER2_FK      (ORDER2)   ORDERS_PK  (NO ACTION)"_qs,
                           u"unique constraints"_qs,
                           u"  Z.ITEMS_UK  (ORDER_ID,LINE)"_qs,
                           u"check constraint"_qs,
                           u"  Z.ITEMS_QTY_CK        QTY > 0"_qs,
                           u"triggers"_qs,
                           u"  Z.ITEMS_BI"_qs}));
    const QList<TreeNode> empty = contentTree(d, u"Z"_qs, u"NOTHING"_qs);
    ASSERT_EQ(empty.size(), 6);
    for (const TreeNode &node : empty)
        EXPECT_TRUE(node.children.isEmpty()) << node.text.toStdString();
}

}  // namespace

#pragma once
// How a table hangs together, as trees: what it references through its foreign keys, which
// tables reference its primary key, and its keys, indexes, constraints and triggers. The trees
// are built from a small dictionary reader, so they can be drawn by any window and tested
// without a server.
#include <QList>
#include <QString>
#include <QStringList>

namespace oracle {
class TOracleSession;
}

namespace quvo::admin {

struct TreeNode {
    QString text;
    QList<TreeNode> children;
    friend bool operator==(const TreeNode &, const TreeNode &) = default;
};

// A dictionary object named by its owner.
struct OwnedName {
    QString owner;
    QString name;
    friend bool operator==(const OwnedName &, const OwnedName &) = default;
};

// A constraint as the content tree shows it.
struct ConstraintInfo {
    QString owner;
    QString name;
    QString type;  // P, R, U, C, ...
    QString referencedConstraint;
    QString deleteRule;
    QString searchCondition;
};

struct IndexInfo {
    QString owner;
    QString name;
    QString uniqueness;
};

// A name with its columns, in position order.
struct NamedColumns {
    QString name;
    QStringList columns;
};

// The dictionary reads of the trees.
class TreeDictionary {
public:
    virtual ~TreeDictionary() = default;
    // The table's foreign keys: the referenced key's owner and name, in the dictionary's order.
    virtual QList<OwnedName> foreignKeyTargets(const QString &owner, const QString &table) = 0;
    // The owner and table of a constraint; empty when there is none.
    virtual OwnedName constraintTable(const QString &owner, const QString &constraint) = 0;
    virtual QStringList constraintColumns(const QString &owner, const QString &constraint) = 0;
    // The table's primary keys (owner and constraint name).
    virtual QList<OwnedName> primaryKeys(const QString &owner, const QString &table) = 0;
    // The tables whose foreign keys reference the key.
    virtual QStringList referencingTables(const QString &owner, const QString &constraint) = 0;

    virtual QList<OwnedName> triggers(const QString &owner, const QString &table) = 0;
    virtual QList<NamedColumns> constraintColumnLists(const QString &owner, const QString &table) = 0;
    virtual QList<ConstraintInfo> constraints(const QString &owner, const QString &table) = 0;
    virtual QList<NamedColumns> indexColumnLists(const QString &owner, const QString &table) = 0;
    virtual QList<IndexInfo> indexes(const QString &owner, const QString &table) = 0;
};

// Reads the dictionary on a session. `linkSuffix` follows every dictionary view's name in the
// content tree's statements ("@" and a database link's name, or empty).
class SessionTreeDictionary : public TreeDictionary {
public:
    explicit SessionTreeDictionary(oracle::TOracleSession &session, QString linkSuffix = {});

    QList<OwnedName> foreignKeyTargets(const QString &owner, const QString &table) override;
    OwnedName constraintTable(const QString &owner, const QString &constraint) override;
    QStringList constraintColumns(const QString &owner, const QString &constraint) override;
    QList<OwnedName> primaryKeys(const QString &owner, const QString &table) override;
    QStringList referencingTables(const QString &owner, const QString &constraint) override;
    QList<OwnedName> triggers(const QString &owner, const QString &table) override;
    QList<NamedColumns> constraintColumnLists(const QString &owner, const QString &table) override;
    QList<ConstraintInfo> constraints(const QString &owner, const QString &table) override;
    QList<NamedColumns> indexColumnLists(const QString &owner, const QString &table) override;
    QList<IndexInfo> indexes(const QString &owner, const QString &table) override;

private:
    oracle::TOracleSession &m_session;
    QString m_link;
};

// The tables a table references, depth first; a table already placed (compared by name, the
// first placed being `firstVisited`) is marked "*" and not expanded again, which ends cycles.
QList<TreeNode> referenceTree(TreeDictionary &dictionary, const QString &owner, const QString &table,
                              const QString &firstVisited);

// One node per primary key with its columns, the referencing tables under it.
QList<TreeNode> dependencyTree(TreeDictionary &dictionary, const QString &owner, const QString &table);

// The six nodes "primary key ", "indices", "referential constraint", "unique constraints",
// "check constraint" and "triggers", with the table's objects under them.
QList<TreeNode> contentTree(TreeDictionary &dictionary, const QString &owner, const QString &table);

}  // namespace quvo::admin

#pragma once
// Draws a built tree in a tree view.
#include "admin/tableTrees.h"

#include <QTreeWidget>

namespace quvo::admin {

inline void addTreeNodes(QTreeWidgetItem *parent, const QList<TreeNode> &nodes)
{
    for (const TreeNode &node : nodes)
        addTreeNodes(new QTreeWidgetItem(parent, {node.text}), node.children);
}

inline void showTree(QTreeWidget *view, const QList<TreeNode> &nodes)
{
    view->clear();
    for (const TreeNode &node : nodes)
        addTreeNodes(new QTreeWidgetItem(view, {node.text}), node.children);
    view->expandAll();
}

}  // namespace quvo::admin

#pragma once
#include <QBoxLayout>
#include <QSizePolicy>
#include <QWidget>

#include <initializer_list>

namespace quvo {

// A panel that a window shows only after its first refresh keeps its room in the layout while
// hidden, so that the panels around it stand from the start where they will stay.
inline void keepPlaceWhileHidden(QWidget *panel)
{
    QSizePolicy policy = panel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(policy);
}

// Moves `controls` out of the row `from` into a new row that `column` takes at `at`, for a row
// of controls that needs more than the window's own width; a null entry stands for a stretch.
inline QHBoxLayout *moveToNewRow(QBoxLayout *from, QBoxLayout *column, int at,
                                 std::initializer_list<QWidget *> controls)
{
    auto *row = new QHBoxLayout;
    for (QWidget *control : controls) {
        if (!control) {
            row->addStretch();
            continue;
        }
        from->removeWidget(control);
        row->addWidget(control);
    }
    column->insertLayout(at, row);
    return row;
}

}  // namespace quvo

#pragma once
// The one widget of the access layer: the navigator bar bound to a data set.
#include <QtWidgets/QWidget>

#include <QPointer>

#include <functional>
#include <map>

class QToolButton;

namespace oracle {

class TOracleDataSet;

enum TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
    nbEnterQBE,
    nbExecuteQBE,
};

// Buttons that move, edit and refresh the bound data set; they enable themselves by the data
// set's state. A failing action is reported by errorOccurred (the window shows it).
class TOracleNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TOracleNavigator(QWidget *parent = nullptr);

    TOracleDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TOracleDataSet *dataSet);
    void SetVisibleButtons(const QList<TNavigateBtn> &buttons);
    bool IsButtonVisible(TNavigateBtn button) const;
    bool IsButtonEnabled(TNavigateBtn button) const;
    // Asked before a delete; without it the delete goes ahead.
    void SetConfirmDelete(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }
    // Asked before every button's action; false leaves the data set as it is (a window's
    // checks refusing a post).
    void SetBeforeAction(std::function<bool(TNavigateBtn)> before) { m_beforeAction = std::move(before); }
    // Runs a button's action as a click does.
    void BtnClick(TNavigateBtn button);

signals:
    void clicked(oracle::TNavigateBtn button);
    void errorOccurred(const QString &message);

private:
    void updateButtons();
    void runAction(TNavigateBtn button);

    QPointer<TOracleDataSet> m_dataSet;
    std::map<TNavigateBtn, QToolButton *> m_buttons;
    std::function<bool()> m_confirmDelete;
    std::function<bool(TNavigateBtn)> m_beforeAction;
};

}  // namespace oracle

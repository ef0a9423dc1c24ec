#include "oracle/oracleNavigator.h"

#include "oracle/oracleDataSet.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace oracle {

namespace {

struct ButtonLook {
    TNavigateBtn button;
    const char *text;
    const char *hint;
};

const ButtonLook looks[] = {
    {nbFirst, "|<", "First record"},   {nbPrior, "<", "Prior record"},
    {nbNext, ">", "Next record"},      {nbLast, ">|", "Last record"},
    {nbInsert, "+", "Insert record"},  {nbDelete, "-", "Delete record"},
    {nbEdit, "^", "Edit record"},      {nbPost, "\u2713", "Post edit"},
    {nbCancel, "x", "Cancel edit"},    {nbRefresh, "\u21bb", "Refresh data"},
    {nbEnterQBE, "?", "Enter query"},  {nbExecuteQBE, "!", "Execute query"},
};

}  // namespace

TOracleNavigator::TOracleNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonLook &look : looks) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(look.text));
        button->setToolTip(QString::fromUtf8(look.hint));
        button->setAutoRaise(true);
        layout->addWidget(button);
        m_buttons[look.button] = button;
        const TNavigateBtn which = look.button;
        connect(button, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
    }
    SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
    updateButtons();
}

void TOracleNavigator::SetDataSet(TOracleDataSet *dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &TOracleDataSet::stateChanged, this, &TOracleNavigator::updateButtons);
        connect(dataSet, &TOracleDataSet::afterScroll, this, &TOracleNavigator::updateButtons);
        connect(dataSet, &TOracleDataSet::dataReset, this, &TOracleNavigator::updateButtons);
    }
    updateButtons();
}

void TOracleNavigator::SetVisibleButtons(const QList<TNavigateBtn> &buttons)
{
    for (auto &[which, button] : m_buttons)
        button->setVisible(buttons.contains(which));
}

bool TOracleNavigator::IsButtonVisible(TNavigateBtn button) const
{
    return !m_buttons.at(button)->isHidden();
}

bool TOracleNavigator::IsButtonEnabled(TNavigateBtn button) const
{
    return m_buttons.at(button)->isEnabled();
}

void TOracleNavigator::updateButtons()
{
    const TDataSetState state = m_dataSet ? m_dataSet->State() : dsInactive;
    const bool browsing = state == dsBrowse;
    const bool editing = state == dsEdit || state == dsInsert;
    const bool modifiable = m_dataSet && browsing && m_dataSet->CanModify();
    const bool hasRecord = m_dataSet && m_dataSet->RecNo() > 0;
    const bool atFirst = !m_dataSet || m_dataSet->RecNo() <= 1;
    const bool atLast = !m_dataSet || (m_dataSet->AllFetched() && m_dataSet->RecNo() >= m_dataSet->RecordCount());
    const bool qbe = m_dataSet && m_dataSet->QBEMode();
    m_buttons[nbFirst]->setEnabled(browsing && !atFirst);
    m_buttons[nbPrior]->setEnabled(browsing && !atFirst);
    m_buttons[nbNext]->setEnabled(browsing && !atLast);
    m_buttons[nbLast]->setEnabled(browsing && !atLast);
    m_buttons[nbInsert]->setEnabled(modifiable);
    m_buttons[nbDelete]->setEnabled(modifiable && hasRecord);
    m_buttons[nbEdit]->setEnabled(modifiable && hasRecord);
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(browsing);
    m_buttons[nbEnterQBE]->setEnabled(qbe && browsing);
    m_buttons[nbExecuteQBE]->setEnabled(qbe && (state == dsQBE || browsing));
}

void TOracleNavigator::runAction(TNavigateBtn button)
{
    TOracleDataSet &dataSet = *m_dataSet;
    switch (button) {
    case nbFirst: dataSet.First(); break;
    case nbPrior: dataSet.Prior(); break;
    case nbNext: dataSet.Next(); break;
    case nbLast: dataSet.Last(); break;
    case nbInsert: dataSet.Insert(); break;
    case nbDelete:
        if (!m_confirmDelete || m_confirmDelete())
            dataSet.Delete();
        break;
    case nbEdit: dataSet.Edit(); break;
    case nbPost: dataSet.Post(); break;
    case nbCancel: dataSet.Cancel(); break;
    case nbRefresh: dataSet.Refresh(); break;
    case nbEnterQBE: dataSet.EnterQBE(); break;
    case nbExecuteQBE: dataSet.ExecuteQBE(); break;
    }
}

void TOracleNavigator::BtnClick(TNavigateBtn button)
{
    if (!m_dataSet || (m_beforeAction && !m_beforeAction(button)))
        return;
    try {
        runAction(button);
        emit clicked(button);
    } catch (const EOracleError &error) {
        emit errorOccurred(error.Message());
    }
    updateButtons();
}

}  // namespace oracle

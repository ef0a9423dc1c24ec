#include "common/dbFieldEdits.h"

#include "oracle/oracleDataSet.h"
#include "oracle/oracleError.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace quvo {

TDBFieldEdits::TDBFieldEdits(oracle::TOracleDataSet *dataSet, bool autoEdit, QObject *parent)
    : QObject(parent), m_dataSet(dataSet), m_autoEdit(autoEdit)
{
    connect(dataSet, &oracle::TOracleDataSet::afterScroll, this, &TDBFieldEdits::reload);
    connect(dataSet, &oracle::TOracleDataSet::dataReset, this, &TDBFieldEdits::reload);
    connect(dataSet, &oracle::TOracleDataSet::recordChanged, this, &TDBFieldEdits::reload);
    connect(dataSet, &oracle::TOracleDataSet::stateChanged, this, &TDBFieldEdits::reload);
}

const QString TDBFieldEdits::kDateTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

namespace {

// A date typed with or without its time (a missing time is midnight); invalid otherwise.
QDateTime readDateTime(const QString &text)
{
    const QString typed = text.simplified();
    for (const QString &format : {TDBFieldEdits::kDateTimeFormat, QStringLiteral("d.M.yyyy H:mm:ss"),
                                  QStringLiteral("d.M.yyyy H:mm"), QStringLiteral("d.M.yyyy")}) {
        const QDateTime read = QDateTime::fromString(typed, format);
        if (read.isValid())
            return read;
    }
    return {};
}

}  // namespace

void TDBFieldEdits::link(QLineEdit *edit, const QString &field, LineOption option)
{
    Link added{edit, field, option == ReadOnly};
    added.dateTime = option == DateTime;
    m_links.append(added);
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field, option](const QString &text) {
        if (option == UpperCase && text != text.toUpper()) {
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        }
        if (option == DateTime)
            storeDateTime(field, edit->text());
        else
            store(field, edit->text());
    });
    show(m_links.last());
}

// Half-typed text is not a date yet: the field takes the text once it reads as one.
void TDBFieldEdits::storeDateTime(const QString &field, const QString &text)
{
    if (text.trimmed().isEmpty()) {
        store(field, QString());
        return;
    }
    const QDateTime read = readDateTime(text);
    if (read.isValid())
        put(field, read);
}

QString TDBFieldEdits::unreadDateTime() const
{
    for (const Link &link : m_links) {
        const auto *line = qobject_cast<const QLineEdit *>(link.widget.data());
        if (link.dateTime && line && !line->text().trimmed().isEmpty() && !readDateTime(line->text()).isValid())
            return line->text();
    }
    return {};
}

void TDBFieldEdits::link(QPlainTextEdit *edit, const QString &field, bool readOnly)
{
    m_links.append({edit, field, readOnly});
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
        if (!m_loading)
            store(field, edit->toPlainText());
    });
    show(m_links.last());
}

void TDBFieldEdits::link(QComboBox *items, const QString &field, ComboValue value)
{
    m_links.append({items, field, false, value == WholeItem});
    connect(items, &QComboBox::activated, this, [this, items, field, value] {
        store(field, value == WholeItem ? items->currentText() : items->currentText().left(1));
    });
    show(m_links.last());
}

QString TDBFieldEdits::fieldText(const Link &link) const
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->FieldIndex(link.field) < 0
        || (m_dataSet->IsEmpty() && m_dataSet->State() == oracle::dsBrowse))
        return {};
    const oracle::TField field = m_dataSet->FieldByName(link.field);
    if (link.dateTime) {
        const QVariant value = field.Value();
        if (value.metaType() == QMetaType::fromType<QDateTime>())
            return value.toDateTime().toString(kDateTimeFormat);
    }
    return field.DisplayText();
}

void TDBFieldEdits::show(const Link &link)
{
    m_loading = true;
    const QString text = fieldText(link);
    if (auto *line = qobject_cast<QLineEdit *>(link.widget)) {
        if (line->text() != text)
            line->setText(text);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget)) {
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    } else if (auto *items = qobject_cast<QComboBox *>(link.widget)) {
        int found = -1;
        for (int i = 0; i < items->count() && !text.isEmpty(); ++i)
            if (link.wholeItem ? items->itemText(i) == text : items->itemText(i).startsWith(text))
                found = i;
        items->setCurrentIndex(found);
    }
    m_loading = false;
}

void TDBFieldEdits::reload()
{
    if (m_storing) {
        updateReadOnly();
        return;
    }
    for (const Link &link : std::as_const(m_links))
        show(link);
    updateReadOnly();
}

void TDBFieldEdits::updateReadOnly()
{
    const bool editing = m_dataSet && (m_dataSet->State() == oracle::dsEdit
                                       || m_dataSet->State() == oracle::dsInsert);
    const bool writable = editing || (m_autoEdit && m_dataSet && m_dataSet->CanModify());
    for (const Link &link : std::as_const(m_links)) {
        const bool readOnly = link.readOnly || !writable;
        if (auto *line = qobject_cast<QLineEdit *>(link.widget))
            line->setReadOnly(readOnly);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget))
            memo->setReadOnly(readOnly);
        else if (link.widget)
            link.widget->setEnabled(!readOnly);
    }
}

void TDBFieldEdits::store(const QString &field, const QString &value)
{
    put(field, value);
}

// A text goes through the field's own conversion; any other value is set as it is.
void TDBFieldEdits::put(const QString &field, const QVariant &value)
{
    if (m_loading || !m_dataSet || !m_dataSet->Active())
        return;
    m_storing = true;
    try {
        if (m_dataSet->State() == oracle::dsBrowse) {
            if (!m_autoEdit || m_dataSet->IsEmpty()) {
                m_storing = false;
                reload();
                return;
            }
            m_dataSet->Edit();
        }
        if (value.metaType() == QMetaType::fromType<QString>())
            m_dataSet->FieldByName(field).SetAsString(value.toString());
        else
            m_dataSet->FieldByName(field).SetValue(value);
        m_storing = false;
    } catch (const oracle::EOracleError &error) {
        m_storing = false;
        emit errorOccurred(error.Message());
        reload();
    }
}

}  // namespace quvo

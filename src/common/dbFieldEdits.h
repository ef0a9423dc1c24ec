#pragma once
// Edit controls bound to fields of a data set's current record: they show the record's values
// as it moves and changes, and put what the user types into the record. With automatic editing
// a keystroke starts editing the record; without it the controls are read only until the
// navigator's edit or insert button.
#include "oracle/oracleDataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;


namespace quvo {

class TDBFieldEdits : public QObject {
    Q_OBJECT
public:
    TDBFieldEdits(oracle::TOracleDataSet *dataSet, bool autoEdit, QObject *parent = nullptr);

    // DateTime shows a date field with its time (kDateTimeFormat), whatever the session's date
    // format, and keeps the time when the text is put back.
    enum LineOption { Plain, ReadOnly, UpperCase, DateTime };
    void link(QLineEdit *edit, const QString &field, LineOption option = Plain);
    void link(QPlainTextEdit *edit, const QString &field, bool readOnly = false);
    // A list of items; the field holds the chosen item's first letter (items "X - text") or
    // the whole item.
    enum ComboValue { FirstLetter, WholeItem };
    void link(QComboBox *items, const QString &field, ComboValue value = FirstLetter);

    // Shows the current record's values again.
    void reload();

    // A date-and-time edit whose text cannot be read as one (its field keeps the last value
    // that could): the text, for a message before the record is posted; empty when none.
    QString unreadDateTime() const;

    static const QString kDateTimeFormat;

signals:
    void errorOccurred(const QString &message);

private:
    struct Link {
        QPointer<QWidget> widget;
        QString field;
        bool readOnly = false;
        bool wholeItem = false;
        bool dateTime = false;
    };
    void show(const Link &link);
    void store(const QString &field, const QString &value);
    void updateReadOnly();
    QString fieldText(const Link &link) const;
    void storeDateTime(const QString &field, const QString &text);
    void put(const QString &field, const QVariant &value);

    QPointer<oracle::TOracleDataSet> m_dataSet;
    bool m_autoEdit;
    bool m_loading = false;
    bool m_storing = false;  // the typing control already shows the value
    QVector<Link> m_links;
};

}  // namespace quvo

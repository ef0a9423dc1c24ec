#pragma once
// The picture viewer: shows a binary column of the grid's current row as a picture, or a text
// column as text, and loads a picture or a text file into it when the query can be edited.
#include <QDialog>

#include <memory>

namespace oracle {
class TOracleDataSet;
}

namespace Ui {
class TfmGetPict;
}

class TfmGetPict : public QDialog {
    Q_OBJECT
public:
    // `field` of `dataSet`'s current record; `slovene` for the captions.
    TfmGetPict(oracle::TOracleDataSet &dataSet, int field, bool slovene, QWidget *parent = nullptr);
    ~TfmGetPict() override;

    bool pImage = false;       // the column is binary
    bool popravljanje = false; // editing allowed: the query selects ROWID
    QString nizErr;            // why loading is refused

public slots:
    void LoadButtonClick();
    void btExitClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void showValue();
    void loadPicture();
    void loadText();
    void DBMemoChange();

    std::unique_ptr<Ui::TfmGetPict> ui;
    oracle::TOracleDataSet &m_dataSet;
    int m_field;
    bool m_showing = false;
};

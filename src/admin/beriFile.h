#pragma once
// The server-file window: a text file from a folder of the database server, read through
// UTL_FILE and shown read-only, with Save, Copy, Select all and Find.
#include "app/windowContext.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace oracle {
class TOracleSession;
}

namespace Ui {
class TfmBeriFile;
}

namespace quvo {

// The server's block that reads `:direktorij`/`:datoteka` into `:retNiz`: each line after
// a CR LF, at most 32000 characters, then "PREVELIKA DATOTEKA"; "NE MOREM ODPRETI DATOTEKE "
// when the file cannot be opened.
extern const QString kReadServerFileBlock;

// The block's text as the view shows it: CR LF as line breaks.
QString serverFileText(const QString &returned);

class TfmBeriFile : public QWidget {
    Q_OBJECT
public:
    explicit TfmBeriFile(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmBeriFile() override;

public slots:
    void btReadClick();
    void saveText();
    void findText();

private:
    bool guarded(const std::function<void()> &action);
    void applyLanguage();
    void readFolder();

    std::unique_ptr<Ui::TfmBeriFile> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    QString m_lastFind;
};

}  // namespace quvo

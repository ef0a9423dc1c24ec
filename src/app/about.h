#pragma once
#include "common/IFileInfo.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QTreeWidget;

namespace Ui {
class fmAbout;
}

namespace quvo {

// The version information this program was built with, in the form TIFileInfo reads.
VersionResource programVersionResource();
// Registers it for the running executable, so TIFileInfo of the program finds it.
void registerProgramVersion();

// The about box's tree texts: one node per line, one leading tab per tree level.
QStringList aboutVersionLines();
QStringList aboutHintLines();
QStringList aboutStartLines();
void fillTree(QTreeWidget *tree, const QStringList &lines);

// The about box: the maker, its logo and three tabs of product texts. Opened
// without waiting; it deletes itself when closed.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr, bool slovene = false);
    ~TfmAbout() override;

public slots:
    void btExitClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void centreOnScreen();
    void setSloveneTexts();
    void fitWidthToLongestLine();

    bool m_centred = false;
    std::unique_ptr<Ui::fmAbout> ui;
};

}  // namespace quvo

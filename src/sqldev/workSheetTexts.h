#pragma once
// The work sheet's own texts in the language of the settings; shared by its source files.
#include "sqldev/workSheet.h"

#include <QString>

struct TfmWorkSheet::Texts {
    QString nizErrStat;
    QString nizErrHist;
    QString nizErrExp;
    QString nizErrOn;
    QString nizCloseForm;
    QString nizComCur;
    QString nizErrStr;
    QString nizSpExeHint;
    QString nizSpExeHintBreak;
};

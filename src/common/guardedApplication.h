#pragma once
#include <QApplication>

namespace quvo {

// The application object of the program: the last guard around the event loop. An error
// that escapes an event handler (one no window guarded) is written to standard error and
// shown through the dialog service, and the event loop goes on; without it the program
// would end in the middle of whatever the user had on screen.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace quvo

#pragma once
// Answers every message of a benchmark's run with OK, as nobody is there to read them.
#include "common/dialogService.h"

#include <cstdio>

namespace bench {

class SilentDialogs : public quvo::DialogService {
public:
    quvo::DialogAnswer ask(const quvo::DialogRequest &) override { return {quvo::mrOk, {}, {}}; }
};

// Prints every message to the error output and answers it with OK.
class PrintedDialogs : public quvo::DialogService {
public:
    quvo::DialogAnswer ask(const quvo::DialogRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return {quvo::mrOk, {}, {}};
    }
};

}  // namespace bench

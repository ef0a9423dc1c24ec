#pragma once
// Answers every message of a benchmark's run with OK, as nobody is there to read them.
#include "common/dialogService.h"

namespace bench {

class SilentDialogs : public quvo::DialogService {
public:
    quvo::DialogAnswer ask(const quvo::DialogRequest &) override { return {quvo::mrOk, {}, {}}; }
};

}  // namespace bench

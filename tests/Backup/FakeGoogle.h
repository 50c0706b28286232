#pragma once

// A fake of Google's OAuth and Drive endpoints on 127.0.0.1: the tests' HTTP
// server, keeping the first 64 KiB of each body and counting the rest, so a
// large upload costs the fake no memory.

#include <Support/FakeHttpServer.h>

namespace vesperon::test {

using FakeRequest = HttpRequest;
using FakeResponse = HttpResponse;

class FakeGoogle : public FakeHttpServer {
public:
    FakeGoogle() { keptBody = 64 * 1024; }
};

} // namespace vesperon::test

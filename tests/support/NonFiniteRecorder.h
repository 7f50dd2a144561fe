// Replaces the failing non-finite handler for one test and records where each report
// came from, for tests that feed a choke point a non-finite value on purpose.
#pragma once

#include "common/FiniteCheck.h"

#include <string>
#include <vector>

class NonFiniteRecorder {
public:
    NonFiniteRecorder() : previous_(SetNonFiniteHandler(Record)) { Places().clear(); }
    ~NonFiniteRecorder() { SetNonFiniteHandler(previous_); }
    NonFiniteRecorder(const NonFiniteRecorder&) = delete;
    NonFiniteRecorder& operator=(const NonFiniteRecorder&) = delete;

    static std::vector<std::string>& Places()
    {
        static std::vector<std::string> places;
        return places;
    }

private:
    static void Record(const char* where) { Places().push_back(where); }
    NonFiniteHandler previous_;
};

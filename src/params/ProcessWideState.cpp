#include "params/ProcessWideState.h"

#include <vector>

namespace {

// Created on first use, so registrations from any translation unit's static
// initialisers find it whatever the initialisation order.
std::vector<ProcessWideStateReset::ResetFunction>& RegisteredResets()
{
    static std::vector<ProcessWideStateReset::ResetFunction> resets;
    return resets;
}

}  // namespace

ProcessWideStateReset::ProcessWideStateReset(ResetFunction reset)
{
    if (reset) RegisteredResets().push_back(reset);
}

void ResetProcessWideState()
{
    for (ProcessWideStateReset::ResetFunction reset : RegisteredResets()) reset();
}

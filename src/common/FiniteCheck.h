// Nothing non-finite reaches the device. The choke points that hand numbers to
// Direct3D (the quad builders, the render context's transform setters, the effect
// parameter setters) pass them through AllFinite first and keep their output finite
// when it answers false. A non-finite value there means a guard upstream is missing:
// test programs install a handler that fails the running test; the player installs
// none, so it only keeps drawing finite geometry.
#pragma once

#include <cmath>
#include <cstddef>

using NonFiniteHandler = void (*)(const char* where);

// The one handler slot (a function-local static: one per program).
inline NonFiniteHandler& NonFiniteHandlerSlot()
{
    static NonFiniteHandler handler = nullptr;
    return handler;
}

// Installs `handler` and returns the previous one (tests restore it).
inline NonFiniteHandler SetNonFiniteHandler(NonFiniteHandler handler)
{
    NonFiniteHandler previous = NonFiniteHandlerSlot();
    NonFiniteHandlerSlot() = handler;
    return previous;
}

// True when all `count` values are finite; otherwise reports `where` once and answers false.
inline bool AllFinite(const float* values, size_t count, const char* where)
{
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            if (NonFiniteHandler handler = NonFiniteHandlerSlot()) handler(where);
            return false;
        }
    }
    return true;
}

// State a class keeps for the whole process rather than per object: clocks and
// counters that run on from one document to the next (the stamps of name-only file
// links, and later shared motion clocks). Tests that need a known start reset all of
// it with one call.
//
// Each owner registers its reset once, at namespace scope in its own source, so the
// folders above this one (document and later) join without this layer knowing them:
//     const ProcessWideStateReset g_sequenceReset([] { g_sequence = 0; });
//
// The scene's random sequence is not part of it: ResetProcessWideState leaves
// SceneRandom's state alone. Tests choose their seed with SceneRandom::Seed, and a
// reset of the clocks must not move a sequence a test has pinned (nor the documents'
// draws, which are behaviour).
//
// Single thread; registrations happen during static initialisation and last for the
// process.
#pragma once

// Registers `reset` to run on every ResetProcessWideState, after the resets registered
// before it (a null one is ignored). Keep the object at namespace scope.
class ProcessWideStateReset {
public:
    using ResetFunction = void (*)();

    explicit ProcessWideStateReset(ResetFunction reset);
    ProcessWideStateReset(const ProcessWideStateReset&) = delete;
    ProcessWideStateReset& operator=(const ProcessWideStateReset&) = delete;
};

// Runs every registered reset, in the order they were registered. Draws nothing.
void ResetProcessWideState();

// Bindings: when they call, what they call with, and teardown in either order.
#include "params/ParamBinding.h"
#include "params/ScaledParam.h"

#include "ParamTestSupport.h"

namespace {

// An object that binds methods of its own, the way scene objects do, and re-binds in
// its copy constructor.
class Owner {
public:
    Owner() { BindAll(); }
    // The bindings are left out of the initialiser list, so the copy starts with an empty list and
    // binds its own parameters to itself. Bindings taken from the other object would call that
    // object's methods.
    Owner(const Owner& other) : count(other.count), edge(other.edge) { BindAll(); }

    void OnCount(unsigned int v) { counts.push_back(v); }
    void OnEdge() { ++edgeCalls; }

    MediaParamT<unsigned int> count;
    MediaParamT<int> edge;
    std::vector<unsigned int> counts;
    int edgeCalls = 0;
    // Declared after the parameters and so destroyed before them: the bindings unlink while both
    // parameters still exist.
    ParamBindingList bindings;

private:
    void BindAll()
    {
        // The target must be set before the first Bind, which fails without one. False keeps
        // ownership out of the list, because the owner contains the list and must not be deleted
        // by it.
        bindings.SetTarget(this, false);
        bindings.Bind(count, &Owner::OnCount);
        bindings.Bind(edge, &Owner::OnEdge);
    }
};

TEST(ParamBinding, ValueBindingsCallAtOnceArgumentlessOnesOnlyOnChange)
{
    Owner owner;
    EXPECT_EQ(owner.counts, (std::vector<unsigned int>{0})) << "bound: called once with the current value";
    EXPECT_EQ(owner.edgeCalls, 0) << "not called when bound";

    owner.count.SetValue(0, nullptr);
    owner.edge.SetValue(0, nullptr);
    EXPECT_EQ(owner.counts.size(), 1u) << "an equal value calls no binding";
    EXPECT_EQ(owner.edgeCalls, 0);

    owner.count.SetValue(12, nullptr);
    owner.edge.SetValue(-3, nullptr);
    EXPECT_EQ(owner.counts, (std::vector<unsigned int>{0, 12}));
    EXPECT_EQ(owner.edgeCalls, 1);
}

TEST(ParamBinding, ACopyGetsItsOwnListeners)
{
    Owner original;
    // Bypassing the setter leaves the original's counts at {0}. The copy still hears 4, as binding
    // calls its method at once with the current value.
    original.count.value = 4;  // stored directly, as a reader would
    Owner copy(original);
    EXPECT_EQ(copy.counts, (std::vector<unsigned int>{4}));
    EXPECT_EQ(copy.count.ControlCount(), 2u) << "its undo control and its own binding";

    copy.count.SetValue(5, nullptr);
    EXPECT_EQ(copy.counts.back(), 5u);
    EXPECT_EQ(original.counts, (std::vector<unsigned int>{0})) << "the original hears nothing of the copy";
}

TEST(ParamBinding, BindingToAScaledParameterSeesTheNewResult)
{
    struct Watcher {
        // Ignores the argument and reads the scaled result, which shows whether that was already
        // recomputed when the call arrived.
        void OnValue(unsigned int) { seen = speed->Result(); }
        UINTSclaleTo<float>* speed = nullptr;
        float seen = -1.0f;
    } watcher;
    UINTSclaleTo<float> speed;
    speed.SetScale(0.02f, 0.0f);
    // Must come before Bind, which calls OnValue at once and would otherwise go through a null
    // pointer.
    watcher.speed = &speed;
    ParamBindingList bindings;
    bindings.SetTarget(&watcher, false);
    bindings.Bind(speed, &Watcher::OnValue);

    // 100 times the scale 0.02 plus the offset 0 gives 2.0.
    speed.SetValue(100, nullptr);
    EXPECT_FLOAT_EQ(watcher.seen, 2.0f) << "the result is current before later controls run";
}

// A target whose methods do nothing.
struct Silent {
    void OnCount(unsigned int) {}
    void OnEdge() {}
};

TEST(ParamBinding, ListDestroyedFirstLeavesNoEntryBehind)
{
    MediaParamT<unsigned int> count;
    MediaParamT<int> edge;
    {
        Silent target;
        // Destroyed before the target, as locals go in reverse order; its two entries must leave
        // the parameters' lists.
        ParamBindingList bindings;
        bindings.SetTarget(&target, false);
        bindings.Bind(count, &Silent::OnCount);
        bindings.Bind(edge, &Silent::OnEdge);
        ASSERT_EQ(count.ControlCount(), 2u);
        ASSERT_EQ(edge.ControlCount(), 2u);
    }
    EXPECT_EQ(count.ControlCount(), 1u);
    EXPECT_EQ(edge.ControlCount(), 1u);
    count.SetValue(3, nullptr);  // would call a dead listener
    edge.SetValue(3, nullptr);
}

TEST(ParamBinding, ParametersDestroyedFirstAreNotTouchedAgain)
{
    Silent target;
    ParamBindingList bindings;
    bindings.SetTarget(&target, false);
    {
        ManualObject<MediaParamT<unsigned int>> count;
        ManualObject<MediaParamT<int>> edge;
        bindings.Bind(*count, &Silent::OnCount);
        bindings.Bind(*edge, &Silent::OnEdge);
        // A dying parameter detaches its controls, and that is how the binding learns not to
        // unlink later.
        count.Kill();  // poisoned: a listener that still unlinked would fault
        edge.Kill();
    }
    // The list's destructor runs here with both parameters gone.
}

// Counts its own deletions, to show what a list deletes.
struct Counted {
    static int deleted;
    ~Counted() { ++deleted; }
    void OnValue(unsigned int) {}
};
int Counted::deleted = 0;

TEST(ParamBinding, TargetOwnershipAndMismatchedClasses)
{
    struct Other {
        void OnValue(unsigned int) {}
    };
    MediaParamT<unsigned int> param;
    // The counter is static, so it is reset to keep the test independent of earlier deletions.
    Counted::deleted = 0;
    {
        ParamBindingList noTarget;
        EXPECT_FALSE(noTarget.Bind(param, &Counted::OnValue)) << "no target: nothing to call";
        EXPECT_EQ(param.ControlCount(), 1u);
    }
    EXPECT_EQ(Counted::deleted, 0);
    {
        ParamBindingList owning;
        // Ownership passes to the list here, so nothing else may delete this object.
        owning.SetTarget(new Counted, true);
        EXPECT_TRUE(owning.Bind(param, &Counted::OnValue));
        // Both methods have the same name and signature; the class alone differs. The failed call
        // adds no entry, so the size stays 1.
        EXPECT_FALSE(owning.Bind(param, &Other::OnValue)) << "a method of another class binds nothing";
        EXPECT_EQ(owning.Size(), 1u);
    }
    EXPECT_EQ(Counted::deleted, 1) << "an owning list deletes its target";
    EXPECT_EQ(param.ControlCount(), 1u);
}

}  // namespace

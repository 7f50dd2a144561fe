// RefPtr<T>: the counted handle that slides, picture lights, run-time objects, audio
// files and path key points are shared through. The object and its count live in a
// separately allocated block; the last handle released deletes the object through its
// virtual destructor. Single-threaded, like everything that holds one.
#pragma once

#include <utility>

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    // Takes ownership of `object` (which may be null) with a count of 1. When the block
    // cannot be allocated, the object is deleted before std::bad_alloc goes on.
    explicit RefPtr(T* object) : block_(NewBlock(object)) {}
    RefPtr(const RefPtr& other) : block_(other.block_) { Acquire(); }
    RefPtr(RefPtr&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    ~RefPtr() { Release(); }

    RefPtr& operator=(const RefPtr& other)
    {
        if (block_ == other.block_) return *this;
        Release();
        block_ = other.block_;
        Acquire();
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }

    // Drops this handle's share; the handle becomes empty.
    void Release()
    {
        Block* block = std::exchange(block_, nullptr);
        if (!block || --block->count > 0) return;
        Destroy(block);
    }

    T* Get() const { return block_ ? block_->object : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Number of handles sharing the object (0 for an empty handle).
    int UseCount() const { return block_ ? block_->count : 0; }

private:
    struct Block {
        T* object;
        int count;
    };
    // Out of line: inlined into several handles' destructors, GCC cannot see that only
    // the last one reaches here and warns of a use after free that cannot happen.
    static Block* NewBlock(T* object)
    {
        try {
            return new Block{object, 1};
        } catch (...) {
            delete object;
            throw;
        }
    }
    [[gnu::noinline]] static void Destroy(Block* block)
    {
        delete block->object;
        delete block;
    }
    void Acquire()
    {
        if (block_) ++block_->count;
    }

    Block* block_ = nullptr;
};

#pragma once

// The library's own reference-counted pointer. Drills and vertices cross the
// library's interface in it, so it lives entirely in this header. The count
// is a plain integer: a pointer and its copies belong to one thread at a time.

#include <cstdint>

namespace NS_ORV_OFS2 {

template <class T>
class shared_ptr
{
public:
    // An empty pointer still owns a counter block, with a null object.
    shared_ptr() : m_pBlock(new TBlock{nullptr, 1}) {}
    explicit shared_ptr(T *object) : m_pBlock(new TBlock{object, 1}) {}

    shared_ptr(const shared_ptr &other) : m_pBlock(other.m_pBlock) { ++m_pBlock->nCount; }

    shared_ptr &operator=(const shared_ptr &other)
    {
        if (other.m_pBlock != m_pBlock) {
            ++other.m_pBlock->nCount;
            release();
            m_pBlock = other.m_pBlock;
        }
        return *this;
    }

    ~shared_ptr() { release(); }

    T *get() const { return m_pBlock->pObject; }
    T &operator*() const { return *m_pBlock->pObject; }
    T *operator->() const { return m_pBlock->pObject; }
    explicit operator bool() const { return m_pBlock->pObject != nullptr; }

    int32_t use_count() const { return m_pBlock->nCount; }

    // Points this pointer at a new object with a block of its own.
    void reset(T *object = nullptr) { *this = shared_ptr(object); }

    friend bool operator==(const shared_ptr &a, const shared_ptr &b) { return a.get() == b.get(); }
    friend bool operator!=(const shared_ptr &a, const shared_ptr &b) { return a.get() != b.get(); }

private:
    void release()
    {
        if (--m_pBlock->nCount == 0)
            destroy();
    }

    // Kept out of line: the compiler cannot follow the count, and with the
    // deletes in view it warns about every use of a pointer after a release.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void destroy()
    {
        delete m_pBlock->pObject;
        delete m_pBlock;
    }

    struct TBlock
    {
        T *pObject;
        int32_t nCount;
    };
    TBlock *m_pBlock;
};

} // namespace NS_ORV_OFS2

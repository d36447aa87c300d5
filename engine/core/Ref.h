#pragma once
/// Plain references between objects and components that know when their target is gone.
///
/// Objects and components are owned by the scene; a `Ref<T>` never owns. Once the target is
/// removed, the reference reads as empty ("destroyed"), while `WasSet()` still tells that it
/// once pointed somewhere.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fs {

struct LifeToken
{
    bool alive = true;
};

/// Base of everything a Ref can point to.
class Trackable
{
public:
    Trackable() : token_(std::make_shared<LifeToken>()) {}
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;
    virtual ~Trackable() { token_->alive = false; }

    const std::shared_ptr<LifeToken>& Token() const { return token_; }
    /// Read on every tick of every component: kept beside the object, not behind the token.
    bool IsDestroyed() const { return destroyed_; }

protected:
    void MarkDestroyed()
    {
        destroyed_ = true;
        token_->alive = false;
    }

private:
    std::shared_ptr<LifeToken> token_;
    bool destroyed_ = false;
};

template <class T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target), token_(target ? target->Token() : nullptr) {}

    template <class U> Ref(const Ref<U>& other) : ptr_(other.Raw()), token_(other.RawToken()) {}

    /// The target, or nullptr when empty or destroyed.
    T* Get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const
    {
        T* p = Get();
        assert(p && "dereferencing an empty or destroyed reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }

    /// True when the reference was given a target, even one that has since been destroyed.
    bool WasSet() const { return ptr_ != nullptr; }
    void Reset() { *this = Ref(); }

    T* Raw() const { return ptr_; }
    /// Asks the memory ahead for the token Get reads and the first 64 bytes of the target,
    /// without reading either (safe on a reference whose target is gone).
    void Prefetch() const
    {
        __builtin_prefetch(token_.get());
        const auto at = reinterpret_cast<std::uintptr_t>(ptr_);
        __builtin_prefetch(reinterpret_cast<const void*>(at));
        __builtin_prefetch(reinterpret_cast<const void*>(at + 63));
    }
    const std::shared_ptr<LifeToken>& RawToken() const { return token_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

} // namespace fs

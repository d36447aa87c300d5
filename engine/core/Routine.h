#pragma once
/// Timed routines: C++20 coroutines owned by a component.
///
///     Routine HitscanWeapon::ReloadWeapon()
///     {
///         isReloading = true;
///         co_await WaitForSeconds(2);
///         isReloading = false;
///     }
///     ...
///     StartRoutine(ReloadWeapon(), "ReloadWeapon");
///
/// Starting a routine runs it at once up to its first wait. Waits are in game time (scaled by
/// the time scale), in real time, or until the next frame. Routines end when they finish, when
/// they are stopped (by handle, by name, or all of a component's), and when their object is
/// deactivated or removed. The scene resumes them once per frame, after the frame ticks.

#include "engine/core/Coroutine.h"

#include <cstdint>
#include <exception>
#include <string>

namespace fs {

enum class WaitKind
{
    None,
    NextFrame,
    GameTime,
    RealTime
};

struct RoutineWait
{
    WaitKind kind = WaitKind::None;
    double seconds = 0;
};

class Routine
{
public:
    struct promise_type
    {
        RoutineWait wait;
        Routine get_return_object()
        {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o) {
            if (handle_)
                handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine()
    {
        if (handle_)
            handle_.destroy();
    }

    /// Hands the coroutine over to the scheduler.
    Handle Release()
    {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

namespace detail {
struct WaitAwaiter
{
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};
} // namespace detail

/// Waits `seconds` of game time (scaled by the time scale).
inline detail::WaitAwaiter WaitForSeconds(double seconds)
{
    return {{WaitKind::GameTime, seconds}};
}
/// Waits `seconds` of real time (not scaled: goes on while the game is paused).
inline detail::WaitAwaiter WaitForSecondsRealtime(double seconds)
{
    return {{WaitKind::RealTime, seconds}};
}
/// Waits until the next frame.
inline detail::WaitAwaiter NextFrame()
{
    return {{WaitKind::NextFrame, 0}};
}

/// Names a started routine so it can be stopped. 0 is "none".
struct RoutineHandle
{
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

} // namespace fs

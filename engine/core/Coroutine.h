#pragma once
/// The coroutine types timed routines are made of: <coroutine>, or <experimental/coroutine> in a
/// library that only has that (the browser build's).

#if __has_include(<coroutine>)
#include <coroutine>
namespace fs::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace fs::coro
#else
#include <experimental/coroutine>
namespace fs::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace fs::coro
#endif

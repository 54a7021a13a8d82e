#pragma once
// The coroutine library types under one name, whichever standard library builds the game: the
// desktop's has <coroutine>, the browser build's (emscripten's libc++) only the older
// <experimental/coroutine>, which its clang accepts for C++20 coroutines all the same.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
